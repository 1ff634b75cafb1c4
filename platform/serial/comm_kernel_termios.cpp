// Linux's termios2 record. Kept in its own file because the kernel's termios
// header cannot be included beside the C library's <termios.h>.
#include "platform/serial/comm_kernel_termios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

namespace platform::comm {

// Copies a terminal's settings between the device and a plain byte record, and sets rates given as
// numbers; the record must hold a whole termios2, because both copies use its full size.
static_assert(sizeof(termios2) <= sizeof(KernelTermios::bytes));

bool ReadKernelTermios(int fd, KernelTermios* saved) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return false;
    }
    std::memcpy(saved->bytes, &t, sizeof t);
    return true;
}

bool WriteKernelTermios(int fd, const KernelTermios& saved) {
    termios2 t;
    std::memcpy(&t, saved.bytes, sizeof t);
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool ApplyArbitraryRate(int fd, uint32_t iflag, uint32_t oflag, uint32_t cflag, uint32_t lflag,
                        uint8_t line, const uint8_t* cc, size_t ncc, uint32_t rate) {
    termios2 t{};
    t.c_iflag = iflag;
    t.c_oflag = oflag;
    t.c_cflag = cflag;
    t.c_lflag = lflag;
    t.c_line = line;
    // The smaller size bounds the copy; slots past a shorter array stay zero.
    std::memcpy(t.c_cc, cc, std::min(ncc, sizeof t.c_cc));
    // Both rate codes, output and (shifted by IBSHIFT) input, must be cleared before BOTHER is
    // ORed in, or leftover bits would mix with it and the speed fields would not be used.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool ReadRate(int fd, uint32_t* rate) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return false;
    }
    *rate = t.c_ospeed;
    return true;
}

}  // namespace platform::comm
