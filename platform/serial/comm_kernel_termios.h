// Linux's termios2 record, for arbitrary rates (BOTHER) and an exact save and
// restore of a device's settings. Declared without the C library's
// <termios.h>, which cannot be included beside the kernel's record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::comm {

// The device's whole record as the kernel keeps it, arbitrary rates included.
struct KernelTermios {
    alignas(8) unsigned char bytes[64];
};

// TCGETS2; false (and *saved unchanged) when the device refuses.
bool ReadKernelTermios(int fd, KernelTermios* saved);
// TCSETS2: applies at once, without flushing.
bool WriteKernelTermios(int fd, const KernelTermios& saved);
// Applies the flags and control characters given with `rate` as an arbitrary
// rate (BOTHER for output and input), at once. cc holds ncc characters in
// the C library's order (the kernel's, on Linux).
bool ApplyArbitraryRate(int fd, uint32_t iflag, uint32_t oflag, uint32_t cflag, uint32_t lflag,
                        uint8_t line, const uint8_t* cc, size_t ncc, uint32_t rate);
// The output rate the device reports, in bits per second.
bool ReadRate(int fd, uint32_t* rate);

}  // namespace platform::comm
