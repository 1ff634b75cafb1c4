// The serial driver: ports "com1".."com4" on termios devices (serial ports,
// USB adapters, pseudo-terminals).
//
// Principles of operation:
// - A port is one non-blocking descriptor, opened exclusively (flock, then
//   TIOCEXCL, then a UUCP lock file) and put in raw mode at once; its
//   earlier settings are restored at CloseComm.
// - The driver's receive queue is filled in bulk: one read() of all the free
//   space, when ReadComm finds it empty or when the idle wait reports input.
//   Bytes that came with a line error (marked by PARMRK) sit in the queue as
//   error entries, so ReadComm hands out the good bytes before them and then
//   reports the bad one with a negative count.
// - The transmit queue holds only what the kernel could not take at once; it
//   is sent as the line takes it (on later calls and from the idle wait,
//   which watches the descriptor for POLLOUT while bytes are queued).
// - A byte handed to the kernel stays sent: FlushComm(0) discards only the
//   driver's own queue. On a real device it first lets the kernel drain, with
//   the CTS timeout as deadline; on a pty it never flushes kernel output,
//   because there tcflush(TCOFLUSH) discards what the far end has not read.
// - A device that vanishes (EIO, hangup, an unplugged adapter) is reported
//   once as CE_IOE; the driver then stops watching it and every call fails
//   quietly until CloseComm. ReadComm keeps its idle wait, so a program that
//   polls a dead port does not spin.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/comm_api.h"
#include "platform/base/event_wait.h"
#include "platform/base/unique_fd.h"
#include "platform/frontend/frontend.h"
#include "platform/serial/comm_kernel_termios.h"
#include "platform/serial/comm_lock.h"
#include "platform/serial/comm_ports.h"
#include "platform/serial/comm_termios.h"

namespace {

using namespace platform::comm;
using platform::UniqueFd;

constexpr int kPortCount = 4;
constexpr size_t kDefaultRxQueue = 1024;
constexpr size_t kDefaultTxQueue = 256;
// The shortest queue the driver keeps; a size of 0 asks for the default.
constexpr size_t kMinQueue = 16;
// The CTS timeout before SetCommState has given one.
constexpr uint32_t kDefaultCtsTimeoutMs = 1000;
// A rate the device reports back within this many percent of the one asked
// for is taken (UART clocks divide the rate only approximately).
constexpr uint32_t kRateTolerancePercent = 3;

uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Errors after which the device is gone for good.
bool DeviceGone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

struct Port {
    int id = 0;
    UniqueFd fd;
    std::string path;
    std::string lockPath;
    bool pty = false;
    bool exclusive = false;
    bool vanished = false;
    bool watching = false;
    short watched = 0;

    bool haveSaved = false;
    KernelTermios saved{};
    bool configured = false;
    LineSettings line;
    DCB dcb{};

    uint16_t errors = 0;  // pending CE_ bits

    std::vector<uint16_t> rx;  // ring of data bytes and error entries
    size_t rxHead = 0;
    size_t rxCount = 0;
    std::vector<uint8_t> raw;       // one read's bytes, before decoding
    std::vector<uint16_t> decoded;  // and after
    MarkDecoder decoder;

    std::vector<uint8_t> tx;  // ring of bytes the kernel has not taken yet
    size_t txHead = 0;
    size_t txCount = 0;
    uint64_t txStallSince = 0;  // when the transmit queue last moved
    bool ctsTimeoutNoted = false;

    bool haveIcount = false;
    serial_icounter_struct icount{};

    explicit Port(int fdIn) : fd(fdIn) {}
    int Fd() const { return fd.Get(); }
    uint32_t CtsTimeoutMs() const { return configured ? line.ctsTimeoutMs : kDefaultCtsTimeoutMs; }
    uint16_t LineErrorBit() const {
        return (configured && (line.tio.c_cflag & PARENB)) ? CE_RXPARITY : CE_FRAME;
    }
};

std::array<std::unique_ptr<Port>, kPortCount> gPorts;
std::string gLastOpenError;

Port* FindPort(int id) {
    if (id < 0 || id >= kPortCount) {
        return nullptr;
    }
    return gPorts[static_cast<size_t>(id)].get();
}

void OnPortReady(int fd, short revents, void* context);

// Watches for input while the receive queue has room and for output room
// while bytes are queued; a full queue is not watched, so a program that
// does not read does not make every idle wait return at once.
void UpdateWatch(Port& p) {
    if (p.vanished) {
        return;
    }
    short events = 0;
    if (p.rxCount + 1 < p.rx.size()) {
        events |= POLLIN;
    }
    if (p.txCount > 0) {
        events |= POLLOUT;
    }
    if (p.watching && p.watched == events) {
        return;
    }
    platform::AddWaitFd(p.Fd(), events, OnPortReady, &p);
    p.watching = true;
    p.watched = events;
}

void Vanish(Port& p) {
    if (p.vanished) {
        return;
    }
    p.vanished = true;
    p.errors |= CE_IOE;
    p.txHead = 0;
    p.txCount = 0;
    if (p.watching) {
        platform::RemoveWaitFd(p.Fd());
        p.watching = false;
    }
}

// One read() of all the free space of the receive queue.
void Fill(Port& p) {
    if (p.vanished) {
        return;
    }
    size_t freeEntries = p.rx.size() - p.rxCount;
    if (freeEntries < 2) {
        return;
    }
    size_t want = freeEntries - 1;  // the decoder may finish a sequence begun earlier
    ssize_t n = read(p.Fd(), p.raw.data(), want);
    if (n == 0) {
        Vanish(p);  // VMIN 1: zero bytes only after a hangup
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) {
            Vanish(p);
        }
        return;
    }
    size_t entries = DecodeInput(&p.decoder, p.raw.data(), static_cast<size_t>(n),
                                 p.configured && p.line.markErrors, p.configured && p.line.stripNul,
                                 p.LineErrorBit(), p.decoded.data());
    for (size_t i = 0; i < entries; ++i) {
        p.rx[(p.rxHead + p.rxCount) % p.rx.size()] = p.decoded[i];
        ++p.rxCount;
    }
    UpdateWatch(p);
}

// Hands queued bytes to the kernel as far as it takes them.
void PumpTx(Port& p) {
    if (p.vanished) {
        return;
    }
    while (p.txCount > 0) {
        size_t chunk = std::min(p.txCount, p.tx.size() - p.txHead);
        ssize_t w = write(p.Fd(), p.tx.data() + p.txHead, chunk);
        if (w > 0) {
            p.txHead = (p.txHead + static_cast<size_t>(w)) % p.tx.size();
            p.txCount -= static_cast<size_t>(w);
            p.txStallSince = NowMs();
            p.ctsTimeoutNoted = false;
            platform::NoteActivity();
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            break;
        }
        Vanish(p);
        return;
    }
    if (p.txCount > 0 && p.line.ctsFlow && p.configured && !p.ctsTimeoutNoted &&
        NowMs() - p.txStallSince > p.CtsTimeoutMs()) {
        p.errors |= CE_CTSTO;
        p.ctsTimeoutNoted = true;
    }
    if (p.txCount == 0) {
        p.ctsTimeoutNoted = false;
    }
    UpdateWatch(p);
}

void OnPortReady(int fd, short revents, void* context) {
    Port* p = static_cast<Port*>(context);
    if (p == nullptr || FindPort(p->id) != p || p->Fd() != fd) {
        return;
    }
    if (revents & POLLIN) {
        Fill(*p);
    }
    if (revents & POLLOUT) {
        PumpTx(*p);
    }
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Vanish(*p);
    }
}

// Overruns and lost bytes the device counts (where it keeps counters).
void CollectCounters(Port& p) {
    if (!p.haveIcount || p.vanished) {
        return;
    }
    serial_icounter_struct now{};
    if (ioctl(p.Fd(), TIOCGICOUNT, &now) != 0) {
        return;
    }
    if (now.overrun != p.icount.overrun) {
        p.errors |= CE_OVERRUN;
    }
    if (now.buf_overrun != p.icount.buf_overrun) {
        p.errors |= CE_RXOVER;
    }
    p.icount = now;
}

// Waits until the kernel has sent its output or the deadline has passed;
// true when nothing is left.
bool DrainUntil(Port& p, uint64_t deadline) {
    for (;;) {
        int queued = 0;
        if (ioctl(p.Fd(), TIOCOUTQ, &queued) != 0) {
            return true;  // the device cannot tell: nothing to wait for
        }
        if (queued <= 0) {
            return true;
        }
        uint64_t now = NowMs();
        if (now >= deadline) {
            return false;
        }
        int step = static_cast<int>(std::min<uint64_t>(deadline - now, 5));
        poll(nullptr, 0, step);
    }
}

// Real devices: let the kernel send what it holds, then discard only what
// is still stuck (behind CTS) at the deadline, so a later close cannot hang.
void DrainOrDiscard(Port& p) {
    if (p.pty || p.vanished) {
        return;
    }
    if (!DrainUntil(p, NowMs() + p.CtsTimeoutMs())) {
        tcflush(p.Fd(), TCOFLUSH);
    }
}

int16_t FailOpen(int16_t code, const std::string& reason) {
    gLastOpenError = reason;
    platform::ReportDiagnostic(reason.c_str());
    return code;
}

std::string Describe(const char* name, const std::string& path) {
    return std::string(name) + " (" + path + ")";
}

// Undoes what an open took before it failed.
struct OpenGuard {
    int fd = -1;
    bool exclusive = false;
    std::string lockPath;
    bool armed = true;
    ~OpenGuard() {
        if (!armed) {
            return;
        }
        if (exclusive) {
            ClearExclusive(fd);
        }
        ReleaseLockFile(lockPath);
    }
};

bool ModemControl(int fd, unsigned long request, int bits) {
    return ioctl(fd, request, &bits) == 0;
}

}  // namespace

int16_t OpenComm(LPCSTR name, UINT rxQueue, UINT txQueue) {
    gLastOpenError.clear();
    int port = PortNumber(name);
    if (port < 0) {
        return FailOpen(IE_BADID, std::string("\"") + (name ? name : "") +
                                      "\" is not a port name (com1 to com4)");
    }
    if (gPorts[static_cast<size_t>(port)]) {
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
    OpenGuard guard;
    guard.fd = p->Fd();
    SetExclusive(p->Fd());
    guard.exclusive = p->exclusive = true;
    LockFileResult lock = AcquireLockFile(path);
    if (!lock.taken) {
        return FailOpen(IE_OPEN, Describe(name, path) + ": in use by process " +
                                     std::to_string(lock.holder) + " (lock file " +
                                     LockDirectory() + "/" + LockFileName(path) + ")");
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
    p->rx.assign(rxQueue ? std::max<size_t>(rxQueue, kMinQueue) : kDefaultRxQueue, 0);
    p->raw.assign(p->rx.size(), 0);
    p->decoded.assign(p->rx.size() + 1, 0);
    p->tx.assign(txQueue ? std::max<size_t>(txQueue, kMinQueue) : kDefaultTxQueue, 0);
    p->haveIcount = ioctl(p->Fd(), TIOCGICOUNT, &p->icount) == 0;

    guard.armed = false;
    Port& opened = *p;
    gPorts[static_cast<size_t>(port)] = std::move(p);
    UpdateWatch(opened);
    return static_cast<int16_t>(port);
}

int16_t CloseComm(int16_t id) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (!p->vanished) {
        // What the driver still holds goes to the kernel first.
        uint64_t deadline = NowMs() + p->CtsTimeoutMs();
        PumpTx(*p);
        while (p->txCount > 0 && !p->vanished && NowMs() < deadline) {
            pollfd pfd{p->Fd(), POLLOUT, 0};
            poll(&pfd, 1, static_cast<int>(std::min<uint64_t>(deadline - NowMs(), 10)));
            PumpTx(*p);
        }
        DrainOrDiscard(*p);
        if (p->haveSaved) {
            WriteKernelTermios(p->Fd(), p->saved);
        }
    }
    flock(p->Fd(), LOCK_UN);
    if (p->exclusive) {
        ClearExclusive(p->Fd());
    }
    ReleaseLockFile(p->lockPath);
    if (p->watching) {
        platform::RemoveWaitFd(p->Fd());
    }
    gPorts[static_cast<size_t>(id)].reset();
    return 0;
}

int16_t SetCommState(const DCB* dcb) {
    if (dcb == nullptr) {
        return IE_DEFAULT;
    }
    Port* p = FindPort(dcb->Id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (p->vanished) {
        return IE_HARDWARE;
    }
    termios base{};
    if (tcgetattr(p->Fd(), &base) != 0) {
        if (DeviceGone(errno)) {
            Vanish(*p);
        }
        return IE_HARDWARE;
    }
    LineSettings s;
    if (int16_t refused = DcbToTermios(*dcb, base, &s)) {
        return refused;
    }
    KernelTermios before{};
    bool haveBefore = ReadKernelTermios(p->Fd(), &before);
    auto undo = [&]() {
        if (haveBefore) {
            WriteKernelTermios(p->Fd(), before);
        } else {
            tcsetattr(p->Fd(), TCSANOW, &base);
        }
    };

    bool applied;
    if (s.standardRate) {
        applied = tcsetattr(p->Fd(), TCSANOW, &s.tio) == 0;
    } else {
        applied = ApplyArbitraryRate(p->Fd(), s.tio.c_iflag, s.tio.c_oflag, s.tio.c_cflag,
                                     s.tio.c_lflag, s.tio.c_line, s.tio.c_cc, NCCS, s.rate);
    }
    if (!applied) {
        int err = errno;
        undo();
        return (err == EINVAL && !s.standardRate) ? IE_BAUDRATE : IE_DEFAULT;
    }

    // Read back: the device may have changed what it cannot do.
    uint32_t actual = 0;
    termios back{};
    if (tcgetattr(p->Fd(), &back) != 0) {
        undo();
        return IE_HARDWARE;
    }
    if (!ReadRate(p->Fd(), &actual)) {
        actual = SpeedRate(cfgetospeed(&back));
    }
    uint32_t diff = actual > s.rate ? actual - s.rate : s.rate - actual;
    if (actual == 0 || diff * 100 > s.rate * kRateTolerancePercent) {
        undo();
        return IE_BAUDRATE;
    }
    // A pty forces 8 data bits without parity; a real device must keep them.
    tcflag_t cflagChecked = CSTOPB | CRTSCTS;
    if (!p->pty) {
        cflagChecked |= CSIZE | PARENB | PARODD | CMSPAR;
    }
    tcflag_t iflagChecked = INPCK | PARMRK | IXON | IXOFF;
    if ((back.c_cflag & CSIZE) != (s.tio.c_cflag & CSIZE) && !p->pty) {
        undo();
        return IE_BYTESIZE;
    }
    if ((back.c_cflag & cflagChecked) != (s.tio.c_cflag & cflagChecked) ||
        (back.c_iflag & iflagChecked) != (s.tio.c_iflag & iflagChecked)) {
        undo();
        return IE_DEFAULT;
    }

    // Modem lines; a pty has none, which is no error.
    int raise = (s.raiseDtr ? TIOCM_DTR : 0) | (s.raiseRts ? TIOCM_RTS : 0);
    int lower = (s.raiseDtr ? 0 : TIOCM_DTR) | (s.raiseRts ? 0 : TIOCM_RTS);
    if (raise) {
        ModemControl(p->Fd(), TIOCMBIS, raise);
    }
    if (lower) {
        ModemControl(p->Fd(), TIOCMBIC, lower);
    }

    // Bytes already queued were decoded under the old settings; a sequence
    // cut in the middle starts afresh.
    p->decoder = MarkDecoder{};
    p->line = s;
    p->dcb = *dcb;
    p->configured = true;
    return 0;
}

int16_t GetCommState(int16_t id, DCB* dcb) {
    Port* p = FindPort(id);
    if (p == nullptr || dcb == nullptr) {
        return IE_NOPEN;
    }
    if (p->configured) {
        *dcb = p->dcb;
        return 0;
    }
    termios t{};
    if (p->vanished || tcgetattr(p->Fd(), &t) != 0) {
        return IE_HARDWARE;
    }
    uint32_t rate = 0;
    if (!ReadRate(p->Fd(), &rate)) {
        rate = SpeedRate(cfgetospeed(&t));
    }
    *dcb = DCB{};
    dcb->Id = static_cast<BYTE>(id);
    TermiosToDcb(t, rate, dcb);
    dcb->CtsTimeout = kDefaultCtsTimeoutMs;
    return 0;
}

int16_t ReadComm(int16_t id, void* buffer, int16_t count) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (buffer == nullptr || count <= 0) {
        return 0;
    }
    if (p->txCount > 0) {
        PumpTx(*p);
    }
    if (p->rxCount == 0) {
        Fill(*p);
    }
    if (p->rxCount == 0) {
        // The port is watched: a byte ends this wait at once (and the
        // handler has then already filled the queue).
        platform::IdleWait(platform::kIdleWaitMs);
        Fill(*p);
    }
    if (p->rxCount == 0) {
        return (p->errors & CE_IOE) ? -1 : 0;
    }

    auto* out = static_cast<uint8_t*>(buffer);
    int16_t moved = 0;
    while (moved < count && p->rxCount > 0 && !(p->rx[p->rxHead] & kLineErrorEntry)) {
        out[moved++] = static_cast<uint8_t>(p->rx[p->rxHead]);
        p->rxHead = (p->rxHead + 1) % p->rx.size();
        --p->rxCount;
    }
    int16_t result = moved;
    if (moved == 0) {
        // Bytes that came with a line error: dropped, their bits pending.
        int16_t dropped = 0;
        while (dropped < count && p->rxCount > 0 && (p->rx[p->rxHead] & kLineErrorEntry)) {
            p->errors |= static_cast<uint16_t>(p->rx[p->rxHead] & ~kLineErrorEntry);
            p->rxHead = (p->rxHead + 1) % p->rx.size();
            --p->rxCount;
            ++dropped;
        }
        result = static_cast<int16_t>(-dropped);
    }
    if (p->rxCount == 0) {
        p->rxHead = 0;
    }
    platform::NoteActivity();
    UpdateWatch(*p);
    return result;
}

int16_t WriteComm(int16_t id, const void* buffer, int16_t count) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (p->vanished) {
        return -1;
    }
    if (buffer == nullptr || count <= 0) {
        return 0;
    }
    PumpTx(*p);
    if (p->vanished) {
        return -1;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    size_t total = static_cast<size_t>(count);
    size_t taken = 0;
    if (p->txCount == 0) {
        ssize_t w = write(p->Fd(), in, total);
        if (w > 0) {
            taken = static_cast<size_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            Vanish(*p);
            return -1;
        }
    }
    size_t room = p->tx.size() - p->txCount;
    size_t queued = std::min(total - taken, room);
    if (queued > 0 && p->txCount == 0) {
        p->txStallSince = NowMs();
    }
    for (size_t i = 0; i < queued; ++i) {
        p->tx[(p->txHead + p->txCount) % p->tx.size()] = in[taken + i];
        ++p->txCount;
    }
    taken += queued;
    if (taken < total) {
        p->errors |= CE_TXFULL;
    }
    if (taken > 0) {
        platform::NoteActivity();
    }
    UpdateWatch(*p);
    return static_cast<int16_t>(taken);
}

int16_t TransmitCommChar(int16_t id, char ch) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (p->vanished) {
        return -1;
    }
    // Straight to the kernel, ahead of anything still in the driver's queue.
    uint64_t deadline = NowMs() + p->CtsTimeoutMs();
    for (;;) {
        ssize_t w = write(p->Fd(), &ch, 1);
        if (w == 1) {
            platform::NoteActivity();
            return 0;
        }
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0 && errno != EAGAIN) {
            Vanish(*p);
            return -1;
        }
        uint64_t now = NowMs();
        if (now >= deadline) {
            p->errors |= p->line.ctsFlow ? CE_CTSTO : CE_TXFULL;
            return -1;
        }
        pollfd pfd{p->Fd(), POLLOUT, 0};
        poll(&pfd, 1, static_cast<int>(deadline - now));
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            Vanish(*p);
            return -1;
        }
    }
}

int16_t FlushComm(int16_t id, int16_t queue) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (queue == 0) {
        p->txHead = 0;
        p->txCount = 0;
        p->ctsTimeoutNoted = false;
        DrainOrDiscard(*p);
        UpdateWatch(*p);
        return 0;
    }
    if (queue == 1) {
        p->rxHead = 0;
        p->rxCount = 0;
        p->decoder = MarkDecoder{};
        if (!p->vanished) {
            tcflush(p->Fd(), TCIFLUSH);
        }
        UpdateWatch(*p);
        return 0;
    }
    return IE_DEFAULT;
}

int16_t GetCommError(int16_t id, COMSTAT* stat) {
    Port* p = FindPort(id);
    if (stat != nullptr) {
        *stat = COMSTAT{};
    }
    if (p == nullptr) {
        return 0;
    }
    if (p->txCount > 0) {
        PumpTx(*p);
    }
    CollectCounters(*p);
    uint16_t bits = p->errors;
    p->errors = 0;
    if (stat != nullptr) {
        stat->cbInQue = static_cast<UINT>(p->rxCount);
        int kernelQueued = 0;
        if (p->vanished || ioctl(p->Fd(), TIOCOUTQ, &kernelQueued) != 0 || kernelQueued < 0) {
            kernelQueued = 0;
        }
        stat->cbOutQue = static_cast<UINT>(
            std::min<size_t>(p->txCount + static_cast<size_t>(kernelQueued), 0xFFFF));
    }
    return static_cast<int16_t>(bits);
}

namespace platform {
const char* CommLastOpenError() {
    return gLastOpenError.c_str();
}
}  // namespace platform
