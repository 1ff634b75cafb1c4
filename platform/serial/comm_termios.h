// The serial driver's pure parts: the translation of a DCB into a termios
// record, and the decoding of marked input. Nothing here touches a device,
// so every rule can be checked as a table. The few calls that need Linux's
// own termios2 record (arbitrary rates, exact save and restore) take a
// descriptor and are in comm_kernel_termios.h.
#pragma once

#include <linux/serial.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "platform/api/win_types.h"

namespace platform::comm {

// What SetCommState applies: the termios record and what the driver does
// beside it.
struct LineSettings {
    termios tio{};             // flags and control characters; the B constant for a standard rate
    uint32_t rate = 0;         // bits per second
    bool standardRate = true;  // false: tio carries no rate; set it through termios2 (BOTHER)
    bool markErrors = false;   // PARMRK: a byte with a line error arrives as FF 00 x, FF as FF FF
    bool stripNul = false;     // received NUL bytes are dropped (fNull)
    bool raiseDtr = true;
    bool raiseRts = true;
    bool ctsFlow = false;       // CRTSCTS: CTS holds output
    uint32_t ctsTimeoutMs = 0;  // how long output may stand still behind CTS
};

// The termios speed constant of a standard rate (50, 75, 110, 134, 150, 200,
// 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, and Linux's
// 115200 to 4000000), or B0 when the rate has none.
speed_t StandardSpeed(uint32_t rate);
// The rate of a speed constant, 0 for B0 or an unknown constant.
uint32_t SpeedRate(speed_t speed);

// Raw mode on top of `t`: no input or output processing, no echo, no
// signals, no flow control, 8 bits without parity, CLOCAL|CREAD, VMIN 1 and
// VTIME 0 (with O_NONBLOCK a read then returns EAGAIN when nothing waits and
// 0 only on hangup). The rate stays.
void MakeRaw(termios* t);

// Translates dcb onto base (the device's current record, kept for every bit
// the DCB does not decide). Returns 0 and fills *out, or a negative IE_ code
// with *out unchanged:
//   IE_BAUDRATE  rate 0
//   IE_BYTESIZE  ByteSize other than 7 or 8
//   IE_DEFAULT   Parity above 4 (SPACEPARITY) or StopBits above 2
// Rules: raw mode; CS7/CS8; parity none, odd (PARENB|PARODD), even (PARENB),
// mark (PARENB|CMSPAR|PARODD), space (PARENB|CMSPAR); StopBits 0 one, 1 (one
// and a half, which termios cannot express) and 2 both CSTOPB; fParity sets
// INPCK and PARMRK (never IGNPAR), so bytes with line errors can be told
// apart; fOutxCtsFlow or fRtsflow sets CRTSCTS; fOutX IXON, fInX IXOFF with
// XonChar/XoffChar (DC1/DC3 when 0); DTR and RTS raised unless fDtrDisable /
// fRtsDisable. fBinary is implied (raw mode always); the DSR flags have no
// termios counterpart and are ignored.
int16_t DcbToTermios(const DCB& dcb, const termios& base, LineSettings* out);

// The rate the device runs at, in bits per second: its exact rate where the
// device gives one, else that of the speed constant in `t`, its record
// (comm_settings.cpp).
uint32_t DeviceRate(int fd, const termios& t);

// The CE_ bits for what the device's error counters (TIOCGICOUNT) gained
// between two readings: overruns of the device (CE_OVERRUN) and of the
// kernel's buffer (CE_RXOVER) always; framing, parity and break errors
// (CE_FRAME, CE_RXPARITY, CE_BREAK) only when the input is not marked, as
// marked input reports those in place of their bytes.
uint16_t CounterErrors(const serial_icounter_struct& before, const serial_icounter_struct& now,
                       bool marking);

// Entries of the driver's receive queue: a data byte (0..255), or a byte that
// was dropped for a line error: kLineErrorEntry | its CE_ bits.
constexpr uint16_t kLineErrorEntry = 0x8000;

// Undoes PARMRK marking: FF FF is a data byte FF; FF 00 00 a break
// (CE_BREAK); FF 00 x a byte with a parity or framing error (errorBit). A
// sequence cut at the end of one read goes on in the next through `state`.
struct MarkDecoder {
    uint8_t state = 0;  // 0 plain, 1 after FF, 2 after FF 00
};
// Decodes n raw bytes into out and returns the number of entries written.
// out needs room for n + 1 entries: decoding never yields more entries than
// bytes, but a sequence begun in the previous call may end in this one. Without marking every byte
// is data. With stripNul, data NUL bytes are dropped.
size_t DecodeInput(MarkDecoder* decoder, const uint8_t* in, size_t n, bool marking, bool stripNul,
                   uint16_t errorBit, uint16_t* out);

}  // namespace platform::comm
