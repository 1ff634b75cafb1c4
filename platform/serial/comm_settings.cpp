// The port's settings: a DCB applied to the device and read back, so a
// setting the device cannot keep is refused and undone.
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/api/comm_api.h"
#include "platform/frontend/frontend.h"
#include "platform/serial/comm_kernel_termios.h"
#include "platform/serial/comm_port.h"
#include "platform/serial/comm_termios.h"

namespace platform::comm {

uint16_t Port::LineErrorBit() const {
    return (line.tio.c_cflag & PARENB) ? CE_RXPARITY : CE_FRAME;
}

uint32_t DeviceRate(int fd, const termios& t) {
    uint32_t rate = 0;
    if (!ReadRate(fd, &rate)) {
        rate = SpeedRate(cfgetospeed(&t));
    }
    return rate;
}

}  // namespace platform::comm

namespace {

using namespace platform::comm;

// A rate the device reports back within this many percent of the one asked
// for is taken (UART clocks divide the rate only approximately).
constexpr uint32_t kRateTolerancePercent = 3;

bool ModemControl(int fd, unsigned long request, int bits) {
    return ioctl(fd, request, &bits) == 0;
}

std::string PortName(const Port& p) {
    return "COM" + std::to_string(p.id + 1) + " (" + p.path + ")";
}

// A refused record says why, naming the port and its device: the program
// only learns that the parameters were refused. `err` is the system's
// reason when it gave one (0: none).
int16_t Refuse(const Port& p, int16_t code, const DCB& dcb, int err = 0) {
    std::string text;
    if (code == IE_BAUDRATE) {
        text = PortName(p) + " does not take the rate " + std::to_string(dcb.BaudRate) + " bit/s";
    } else if (code == IE_BYTESIZE) {
        text = PortName(p) + " does not take " + std::to_string(dcb.ByteSize) + " data bits";
    } else {
        text = PortName(p) + " does not take the port parameters";
    }
    if (err != 0) {
        text += std::string(": ") + std::strerror(err);
    }
    platform::ReportDiagnostic(text.c_str());
    return code;
}

// The device could not be asked or told anything: the reason, and the port
// is gone when the error says so.
int16_t DeviceFailed(Port& p, int err) {
    std::string text = PortName(p) + ": cannot set the port parameters: " + std::strerror(err);
    platform::ReportDiagnostic(text.c_str());
    if (DeviceGone(err)) {
        Vanish(p);
    }
    return IE_HARDWARE;
}

}  // namespace

int16_t SetCommState(const DCB* dcb) {
    if (dcb == nullptr) {
        return IE_DEFAULT;
    }
    Port* p = FindPort(dcb->Id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (p->vanished) {
        std::string text = PortName(*p) + " hung up";
        platform::ReportDiagnostic(text.c_str());
        return IE_HARDWARE;
    }
    termios base{};
    if (tcgetattr(p->Fd(), &base) != 0) {
        return DeviceFailed(*p, errno);
    }
    LineSettings s;
    if (int16_t refused = DcbToTermios(*dcb, base, &s)) {
        return Refuse(*p, refused, *dcb);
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
        if (err != EINVAL) {
            return DeviceFailed(*p, err);
        }
        return Refuse(*p, s.standardRate ? IE_DEFAULT : IE_BAUDRATE, *dcb,
                      s.standardRate ? err : 0);
    }

    // Read back: the device may have changed what it cannot do.
    termios back{};
    if (tcgetattr(p->Fd(), &back) != 0) {
        int err = errno;
        undo();
        return DeviceFailed(*p, err);
    }
    uint32_t actual = DeviceRate(p->Fd(), back);
    uint32_t diff = actual > s.rate ? actual - s.rate : s.rate - actual;
    if (actual == 0 ||
        static_cast<uint64_t>(diff) * 100 > static_cast<uint64_t>(s.rate) * kRateTolerancePercent) {
        undo();
        return Refuse(*p, IE_BAUDRATE, *dcb);
    }
    // A pty forces 8 data bits without parity; a real device must keep them.
    tcflag_t cflagChecked = CSTOPB | CRTSCTS;
    if (!p->pty) {
        cflagChecked |= CSIZE | PARENB | PARODD | CMSPAR;
    }
    tcflag_t iflagChecked = INPCK | PARMRK | IXON | IXOFF;
    if ((back.c_cflag & CSIZE) != (s.tio.c_cflag & CSIZE) && !p->pty) {
        undo();
        return Refuse(*p, IE_BYTESIZE, *dcb);
    }
    if ((back.c_cflag & cflagChecked) != (s.tio.c_cflag & cflagChecked) ||
        (back.c_iflag & iflagChecked) != (s.tio.c_iflag & iflagChecked)) {
        undo();
        return Refuse(*p, IE_DEFAULT, *dcb);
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
