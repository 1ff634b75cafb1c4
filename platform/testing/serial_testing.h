// For tests only: what the serial driver's tests read back from it.
// Implemented in platform/testing (tavro_serial_testing), which only the
// driver's test programs link.
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/api/win_types.h"

namespace platform {

// Why the last OpenComm of the serial driver failed: device path, system
// error, hint. Empty after a successful open.
const char* CommLastOpenError();

namespace comm {
// The DCB fields a termios record decides (BaudRate, ByteSize, Parity,
// StopBits, the flow-control flags) filled from t; `rate` is the device's
// rate in bits per second.
void TermiosToDcb(const termios& t, uint32_t rate, DCB* dcb);
}  // namespace comm

}  // namespace platform

// The port's settings as the driver holds them: the DCB last applied, or,
// before any SetCommState, the device's own settings read from it. 0, or
// IE_NOPEN for a port that is not open, IE_HARDWARE when the device cannot
// be read.
int16_t GetCommState(int16_t id, DCB* dcb);
