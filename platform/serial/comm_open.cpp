// Opening and closing a port: the device, its three locks, raw mode and
// the queues; at the close, what is still queued goes out first and the
// earlier settings come back.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/base/event_wait.h"
#include "platform/frontend/frontend.h"
#include "platform/serial/comm_lock.h"
#include "platform/serial/comm_port.h"
#include "platform/serial/comm_ports.h"

namespace platform::comm {

namespace {

// The open ports, by number.
std::array<std::unique_ptr<Port>, kPortCount>& Ports() {
    static std::array<std::unique_ptr<Port>, kPortCount> ports;
    return ports;
}

}  // namespace

Port* FindPort(int id) {
    if (id < 0 || id >= kPortCount) {
        return nullptr;
    }
    return Ports()[static_cast<size_t>(id)].get();
}

}  // namespace platform::comm

namespace {

using namespace platform::comm;

constexpr size_t kDefaultRxQueue = 1024;
constexpr size_t kDefaultTxQueue = 256;
// The shortest queue the driver keeps; a size of 0 asks for the default.
constexpr size_t kMinQueue = 16;

int16_t FailOpen(int16_t code, const std::string& reason) {
    lastOpenError = reason;
    platform::ReportDiagnostic(reason.c_str());
    return code;
}

std::string Describe(const char* name, const std::string& path) {
    return std::string(name) + " (" + path + ")";
}

// Undoes what an open took before it failed: the terminal's exclusive mode
// (set as the guard is made) and the lock file once there is one.
struct OpenGuard {
    int fd = -1;
    std::string lockPath;
    bool armed = true;
    ~OpenGuard() {
        if (!armed) {
            return;
        }
        ClearExclusive(fd);
        ReleaseLockFile(lockPath);
    }
};

// A USB adapter hands received bytes to the host when its buffer fills or
// its latency timer runs out (16 ms on many): a stop-and-wait line pays that
// twice a frame. In low-latency mode (ftdi_sio: a 1 ms timer) it pays next
// to nothing. Asked for only on a USB device and only when the settings do
// not say no; a driver that refuses changes nothing and says nothing.
void AskLowLatency(Port& p) {
    if (p.pty || !LowLatencyWanted() || !IsUsbDevice(p.Fd())) {
        return;
    }
    serial_struct serial{};
    if (ioctl(p.Fd(), TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY)) {
        return;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    p.lowLatencySet = ioctl(p.Fd(), TIOCSSERIAL, &serial) == 0;
}

// Gives the adapter back the latency it had before the open.
void RestoreLatency(Port& p) {
    if (!p.lowLatencySet) {
        return;
    }
    serial_struct serial{};
    if (ioctl(p.Fd(), TIOCGSERIAL, &serial) == 0) {
        serial.flags &= ~ASYNC_LOW_LATENCY;
        ioctl(p.Fd(), TIOCSSERIAL, &serial);
    }
    p.lowLatencySet = false;
}

}  // namespace

int16_t OpenComm(LPCSTR name, UINT rxQueue, UINT txQueue) {
    lastOpenError.clear();
    int port = PortNumber(name);
    if (port < 0) {
        return FailOpen(IE_BADID, std::string("\"") + (name ? name : "") +
                                      "\" is not a port name (com1 to com4)");
    }
    if (Ports()[static_cast<size_t>(port)]) {
        return FailOpen(IE_OPEN, std::string(name) + " is already open");
    }
    std::string path = PortDevicePath(port);
    auto p = std::make_unique<Port>(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    p->id = port;
    p->path = path;
    if (p->Fd() < 0) {
        int err = errno;
        std::string reason = Describe(name, path) + ": " + std::strerror(err);
        if (err == EACCES || err == EPERM) {
            return FailOpen(IE_HARDWARE, reason + " - add yourself to the dialout group");
        }
        if (err == EBUSY) {
            return FailOpen(IE_OPEN, reason + " - in use by another program");
        }
        return FailOpen(IE_HARDWARE, reason);
    }
    // The descriptor lock comes before anything else touches the device, so
    // a second copy never changes the settings of a port in use.
    if (!LockDescriptor(p->Fd())) {
        int err = errno;
        if (err == EWOULDBLOCK) {
            return FailOpen(IE_OPEN, Describe(name, path) + ": in use by another program");
        }
        return FailOpen(IE_HARDWARE, Describe(name, path) + ": " + std::strerror(err));
    }
    if (!isatty(p->Fd())) {
        return FailOpen(IE_HARDWARE, Describe(name, path) + ": not a serial device");
    }
    SetExclusive(p->Fd());
    OpenGuard guard;
    guard.fd = p->Fd();
    LockFileResult lock = AcquireLockFile(path);
    if (!lock.taken) {
        return FailOpen(IE_OPEN, Describe(name, path) + ": in use by process " +
                                     std::to_string(lock.holder) + " (lock file " + lock.path +
                                     ")");
    }
    guard.lockPath = p->lockPath = lock.path;

    p->haveSaved = ReadKernelTermios(p->Fd(), &p->saved);
    termios t{};
    if (tcgetattr(p->Fd(), &t) != 0) {
        return FailOpen(IE_HARDWARE, Describe(name, path) + ": " + std::strerror(errno));
    }
    MakeRaw(&t);
    if (tcsetattr(p->Fd(), TCSANOW, &t) != 0) {
        return FailOpen(IE_DEFAULT,
                        Describe(name, path) + ": cannot set raw mode: " + std::strerror(errno));
    }
    p->pty = IsPseudoTerminal(p->Fd(), path);
    p->rx.Reset(rxQueue ? std::max<size_t>(rxQueue, kMinQueue) : kDefaultRxQueue);
    p->raw.assign(p->rx.Capacity(), 0);
    p->decoded.assign(p->rx.Capacity() + 1, 0);
    p->tx.Reset(txQueue ? std::max<size_t>(txQueue, kMinQueue) : kDefaultTxQueue);
    p->haveIcount = ioctl(p->Fd(), TIOCGICOUNT, &p->icount) == 0;
    AskLowLatency(*p);

    guard.armed = false;
    Port& opened = *p;
    Ports()[static_cast<size_t>(port)] = std::move(p);
    UpdateWatch(opened);
    ShowCommDevice(static_cast<int16_t>(port));
    return static_cast<int16_t>(port);
}

int16_t CloseComm(int16_t id) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (!p->vanished) {
        // What the driver still holds goes to the kernel first; the port is
        // watched for room while bytes are queued, so the wait moves them on.
        DWORD start = GetTickCount();
        DWORD timeoutMs = p->CtsTimeoutMs();
        PumpTx(*p);
        for (;;) {
            DWORD elapsed = GetTickCount() - start;
            if (p->tx.Count() == 0 || p->vanished || elapsed >= timeoutMs) {
                break;
            }
            WaitAtMost(timeoutMs - elapsed);
            PumpTx(*p);
        }
        DrainOrDiscard(*p);
        RestoreLatency(*p);
        if (p->haveSaved) {
            WriteKernelTermios(p->Fd(), p->saved);
        }
    }
    flock(p->Fd(), LOCK_UN);
    ClearExclusive(p->Fd());
    ReleaseLockFile(p->lockPath);
    if (p->watching) {
        platform::RemoveWaitFd(p->Fd());
    }
    Ports()[static_cast<size_t>(id)].reset();
    ShowCommDevice(-1);
    return 0;
}

int16_t GetCommDevice(int16_t id, LPSTR buffer, int16_t size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (id < 0 || id >= kPortCount) {
        return 0;
    }
    const Port* p = FindPort(id);
    std::string text = "COM" + std::to_string(id + 1);
    text = Describe(text.c_str(), p != nullptr ? p->path : PortDevicePath(id));
    size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int16_t>(length);
}

std::string platform::comm::lastOpenError;
