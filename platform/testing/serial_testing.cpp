// The serial driver's settings and open failures as its tests read them
// back: the DCB decoded from the device's termios record, which the program
// itself never needs (it only sets a port's settings).
#include "platform/testing/serial_testing.h"

#include <termios.h>

#include "platform/api/comm_api.h"
#include "platform/serial/comm_port.h"
#include "platform/serial/comm_termios.h"

namespace platform {

const char* CommLastOpenError() {
    return comm::lastOpenError.c_str();
}

void comm::TermiosToDcb(const termios& t, uint32_t rate, DCB* dcb) {
    dcb->BaudRate = rate;
    dcb->ByteSize = (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
    if (!(t.c_cflag & PARENB)) {
        dcb->Parity = NOPARITY;
    } else if (t.c_cflag & CMSPAR) {
        dcb->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    } else {
        dcb->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    }
    dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fBinary = 1;
    dcb->fParity = (t.c_iflag & INPCK) ? 1 : 0;
    dcb->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fRtsflow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fOutX = (t.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
}

}  // namespace platform

int16_t GetCommState(int16_t id, DCB* dcb) {
    using namespace platform::comm;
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
    *dcb = DCB{};
    dcb->Id = static_cast<BYTE>(id);
    TermiosToDcb(t, DeviceRate(p->Fd(), t), dcb);
    dcb->CtsTimeout = kDefaultCtsTimeoutMs;
    return 0;
}
