// DCB -> termios translation and the decoding of marked input.
#include "platform/serial/comm_termios.h"

#include <cstring>

namespace platform::comm {

namespace {

// Translates a DCB into a termios record and turns raw input bytes into receive queue entries.
// DcbToTermios checks the DCB, strips the base record through MakeRaw, then adds back the bits the
// DCB asks for, so that order has to stay. When it sets PARMRK the kernel marks bad bytes in the
// input, and DecodeInput undoes those marks. What must survive from one call to the next lives in
// the caller's MarkDecoder.
struct RateSpeed {
    uint32_t rate;
    speed_t speed;
};

// Every rate with a speed constant: a driver without arbitrary rates takes
// these, and tools that read the C library's record (stty) show them.
constexpr RateSpeed kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

constexpr cc_t kDefaultXon = 0x11;
constexpr cc_t kDefaultXoff = 0x13;

}  // namespace

// B0 can stand for "no constant" because the table has no entry for it.
speed_t StandardSpeed(uint32_t rate) {
    for (const RateSpeed& r : kStandardRates) {
        if (r.rate == rate) {
            return r.speed;
        }
    }
    return B0;
}

uint32_t SpeedRate(speed_t speed) {
    for (const RateSpeed& r : kStandardRates) {
        if (r.speed == speed) {
            return r.rate;
        }
    }
    return 0;
}

void MakeRaw(termios* t) {
    t->c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                    IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
    t->c_oflag &= ~OPOST;
    t->c_lflag &= ~(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                    IEXTEN | NOFLSH | TOSTOP);
    // Character size is a field of several bits, so it is cleared here before CS8 is set below.
    t->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL makes the line ignore carrier detect, and CREAD turns the receiver on.
    t->c_cflag |= CS8 | CLOCAL | CREAD;
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}

int16_t DcbToTermios(const DCB& dcb, const termios& base, LineSettings* out) {
    if (dcb.BaudRate == 0) {
        return IE_BAUDRATE;
    }
    if (dcb.ByteSize != 7 && dcb.ByteSize != 8) {
        return IE_BYTESIZE;
    }
    if (dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) {
        return IE_DEFAULT;
    }

    // Work goes into a local record that is copied out at the end, after every check has passed.
    LineSettings s;
    s.tio = base;
    MakeRaw(&s.tio);

    // MakeRaw left CS8 behind. Without clearing the field, or-ing CS7 in would still read as CS8.
    s.tio.c_cflag &= ~CSIZE;
    s.tio.c_cflag |= dcb.ByteSize == 7 ? CS7 : CS8;
    switch (dcb.Parity) {
        case ODDPARITY:
            s.tio.c_cflag |= PARENB | PARODD;
            break;
        case EVENPARITY:
            s.tio.c_cflag |= PARENB;
            break;
        case MARKPARITY:
            // With CMSPAR the parity bit is constant, and PARODD then picks mark (1) instead of
            // space (0).
            s.tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            s.tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    // termios has no one and a half stop bits; two is the nearer choice for
    // a receiver that expects more than one.
    if (dcb.StopBits != ONESTOPBIT) {
        s.tio.c_cflag |= CSTOPB;
    }
    // Both conditions are needed: with no parity selected, or fParity off, the input stays
    // unmarked and markErrors stays false.
    if (dcb.fParity && dcb.Parity != NOPARITY) {
        s.tio.c_iflag |= INPCK | PARMRK;
        s.markErrors = true;
    }
    if (dcb.fOutxCtsFlow || dcb.fRtsflow) {
        s.tio.c_cflag |= CRTSCTS;
        s.ctsFlow = true;
    }
    if (dcb.fOutX) {
        s.tio.c_iflag |= IXON;
    }
    if (dcb.fInX) {
        s.tio.c_iflag |= IXOFF;
    }
    // When neither direction uses XON/XOFF, the base record's start and stop characters are kept.
    if (dcb.fOutX || dcb.fInX) {
        s.tio.c_cc[VSTART] = dcb.XonChar ? static_cast<cc_t>(dcb.XonChar) : kDefaultXon;
        s.tio.c_cc[VSTOP] = dcb.XoffChar ? static_cast<cc_t>(dcb.XoffChar) : kDefaultXoff;
    }

    s.rate = dcb.BaudRate;
    speed_t speed = StandardSpeed(s.rate);
    // A rate such as 31250 has no constant: standardRate becomes false, tio keeps the speed bits
    // of base, and the caller has to set s.rate by another route.
    s.standardRate = speed != B0;
    if (s.standardRate) {
        cfsetospeed(&s.tio, speed);
        cfsetispeed(&s.tio, speed);
    }
    s.stripNul = dcb.fNull;
    s.raiseDtr = !dcb.fDtrDisable;
    s.raiseRts = !dcb.fRtsDisable;
    s.ctsTimeoutMs = dcb.CtsTimeout;
    *out = s;
    return 0;
}

// Counters are compared for a difference, not for growth, so one that wrapped around still reports
// its error.
uint16_t CounterErrors(const serial_icounter_struct& before, const serial_icounter_struct& now,
                       bool marking) {
    uint16_t bits = 0;
    if (now.overrun != before.overrun) {
        bits |= CE_OVERRUN;
    }
    if (now.buf_overrun != before.buf_overrun) {
        bits |= CE_RXOVER;
    }
    if (marking) {
        return bits;
    }
    if (now.frame != before.frame) {
        bits |= CE_FRAME;
    }
    if (now.parity != before.parity) {
        bits |= CE_RXPARITY;
    }
    if (now.brk != before.brk) {
        bits |= CE_BREAK;
    }
    return bits;
}

// Runs a three-state machine over the marked bytes. With errorBit CE_FRAME, the input 41 FF 00 42
// gives two entries, 41 and kLineErrorEntry | CE_FRAME; the bad byte 42 itself is discarded. If
// the read ends after FF 00, state stays 2 and the first byte of the next call completes the
// sequence.
size_t DecodeInput(MarkDecoder* decoder, const uint8_t* in, size_t n, bool marking, bool stripNul,
                   uint16_t errorBit, uint16_t* out) {
    size_t used = 0;
    if (!marking) {
        // No error marks to look for: every byte is data (a NUL perhaps
        // left out), in one tight loop.
        for (size_t i = 0; i < n; ++i) {
            // The entry is written unconditionally and used moves on only when it is kept, so a
            // dropped NUL is overwritten by the next byte.
            out[used] = in[i];
            used += (in[i] != 0 || !stripNul) ? 1 : 0;
        }
        return used;
    }
    auto data = [&](uint8_t b) {
        if (b == 0 && stripNul) {
            return;
        }
        out[used++] = b;
    };
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = in[i];
        switch (decoder->state) {
            case 0:
                if (b == 0xFF) {
                    decoder->state = 1;
                } else {
                    data(b);
                }
                break;
            case 1:
                if (b == 0xFF) {
                    decoder->state = 0;
                    data(0xFF);
                } else if (b == 0x00) {
                    decoder->state = 2;
                } else {
                    // Not a sequence the line discipline produces: keep both.
                    decoder->state = 0;
                    // This is the case that needs the extra entry in out: with state 1 carried
                    // over, a call with the single byte 41 writes two entries, FF and 41.
                    data(0xFF);
                    data(b);
                }
                break;
            default:
                decoder->state = 0;
                // stripNul has no say here: the 00 that ends a break mark is part of the mark, not
                // data.
                out[used++] = kLineErrorEntry | (b == 0 ? CE_BREAK : errorBit);
                break;
        }
    }
    return used;
}

}  // namespace platform::comm
