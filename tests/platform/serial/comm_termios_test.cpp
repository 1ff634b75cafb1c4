// The DCB -> termios rules and the decoding of marked input, as tables: no
// device needed, so data bits and parity (which a pty does not keep) are
// checked here.
#include "platform/serial/comm_termios.h"
#include "platform/testing/serial_testing.h"
#include "tests/platform/serial/program_dcb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::comm::DcbToTermios;
using platform::comm::DecodeInput;
using platform::comm::kLineErrorEntry;
using platform::comm::LineSettings;
using platform::comm::MarkDecoder;

// A cooked terminal as a device might be found: everything raw mode clears.
termios CookedBase() {
    // The record starts zeroed, so a flag not named below is off; CLOCAL, for one, can appear in a
    // result only if DcbToTermios adds it.
    termios t{};
    t.c_iflag = ICRNL | IXON | IXANY | IMAXBEL | BRKINT | IGNPAR | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    // PARENB and CSTOPB contradict the no-parity and one-stop-bit rows further down, so a
    // conversion that merely added bits to the device's flags would fail there. HUPCL is here to
    // be carried through untouched.
    t.c_cflag = CS7 | PARENB | CREAD | HUPCL | CSTOPB;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    // Both values differ from the 1 and 0 that raw mode has to end with, so leaving them alone
    // would be noticed.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 5;
    cfsetospeed(&t, B38400);
    cfsetispeed(&t, B38400);
    return t;
}

// The base terminal is at B38400 in both directions, so each row except that one passes only if
// the conversion really stores a new speed.
TEST(CommTermios, StandardRatesUseTheirConstants) {
    struct Case {
        DWORD rate;
        speed_t speed;
    };
    const Case cases[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {921600, B921600},
        {1000000, B1000000}, {3000000, B3000000}, {4000000, B4000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        DCB d = ProgramDcb();
        d.BaudRate = c.rate;
        LineSettings s;
        ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
        EXPECT_TRUE(s.standardRate);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(cfgetospeed(&s.tio), c.speed);
        EXPECT_EQ(cfgetispeed(&s.tio), c.speed);
    }
}

TEST(CommTermios, OtherRatesGoThroughTheArbitraryRateInterface) {
    // The values lie between or just outside the constants of the table above: 1 is below B50 and
    // 4000001 is one more than B4000000. A rate with no constant must still be accepted rather
    // than refused or rounded.
    for (DWORD rate : {1u, 14400u, 12345u, 28800u, 31250u, 56000u, 65535u, 250000u, 4000001u}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        DCB d = ProgramDcb();
        d.BaudRate = rate;
        LineSettings s;
        ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
        EXPECT_FALSE(s.standardRate);
        // The exact number is carried in rate, because no speed_t constant exists to compare tio
        // with; the speed held in tio is left unchecked here.
        EXPECT_EQ(s.rate, rate);
    }
}

TEST(CommTermios, RefusedRecordsLeaveTheResultUnchanged) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the rows cannot capture anything; they work
        // solely on the record passed to them.
        void (*change)(DCB*);
        int16_t result;
    };
    // Each row spoils one field of a record that is otherwise accepted, so the code returned
    // belongs to that field. Parity 5 and stop bits 3 are one past the last defined values,
    // SPACEPARITY (4) and TWOSTOPBITS (2). Five and six data bits are refused even though termios
    // has CS5 and CS6.
    const Case cases[] = {
        {"rate 0", [](DCB* d) { d->BaudRate = 0; }, IE_BAUDRATE},
        {"5 data bits", [](DCB* d) { d->ByteSize = 5; }, IE_BYTESIZE},
        {"6 data bits", [](DCB* d) { d->ByteSize = 6; }, IE_BYTESIZE},
        {"9 data bits", [](DCB* d) { d->ByteSize = 9; }, IE_BYTESIZE},
        {"0 data bits", [](DCB* d) { d->ByteSize = 0; }, IE_BYTESIZE},
        {"parity 5", [](DCB* d) { d->Parity = 5; }, IE_DEFAULT},
        {"stop bits 3", [](DCB* d) { d->StopBits = 3; }, IE_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DCB d = ProgramDcb();
        c.change(&d);
        LineSettings s;
        // Marker values that must survive the refusal. They hold only if nothing is stored before
        // all fields have been checked: in the parity row, for example, the rate is good but must
        // not reach s.rate.
        s.rate = 4242;
        s.tio.c_cflag = 0x1234;
        EXPECT_EQ(DcbToTermios(d, CookedBase(), &s), c.result);
        EXPECT_EQ(s.rate, 4242u);
        EXPECT_EQ(s.tio.c_cflag, 0x1234u);
    }
}

TEST(CommTermios, FrameBitsParityAndStopBits) {
    struct Case {
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
        tcflag_t size;
        // Mark and space parity are the odd and even settings with CMSPAR added: PARODD together
        // with CMSPAR sends a constant 1, CMSPAR without PARODD a constant 0.
        tcflag_t parityBits;  // of PARENB | PARODD | CMSPAR
        bool cstopb;
    };
    const Case cases[] = {
        {8, NOPARITY, ONESTOPBIT, CS8, 0, false},
        {7, NOPARITY, ONESTOPBIT, CS7, 0, false},
        {8, ODDPARITY, ONESTOPBIT, CS8, PARENB | PARODD, false},
        {7, EVENPARITY, ONESTOPBIT, CS7, PARENB, false},
        {8, MARKPARITY, ONESTOPBIT, CS8, PARENB | PARODD | CMSPAR, false},
        {7, SPACEPARITY, ONESTOPBIT, CS7, PARENB | CMSPAR, false},
        {8, NOPARITY, TWOSTOPBITS, CS8, 0, true},
        {7, EVENPARITY, TWOSTOPBITS, CS7, PARENB, true},
        // One and a half stop bits cannot be expressed; two are used.
        {8, NOPARITY, ONE5STOPBITS, CS8, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bits " + std::to_string(c.byteSize) + " parity " + std::to_string(c.parity) +
                     " stop " + std::to_string(c.stopBits));
        DCB d = ProgramDcb();
        d.ByteSize = c.byteSize;
        d.Parity = c.parity;
        d.StopBits = c.stopBits;
        LineSettings s;
        ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
        // CSIZE is a small number field, not a set of independent flags, so it is masked out and
        // compared whole.
        EXPECT_EQ(s.tio.c_cflag & CSIZE, c.size);
        // Compared for equality, so a leftover bit fails as well as a missing one: the NOPARITY
        // rows expect 0 although the base terminal has PARENB set.
        EXPECT_EQ(s.tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
        EXPECT_EQ((s.tio.c_cflag & CSTOPB) != 0, c.cstopb);
    }
}

TEST(CommTermios, FlagsOfTheRecord) {
    struct Case {
        const char* what;
        void (*change)(DCB*);
        // Bits in a Set mask must be on and bits in a Clear mask must be off; a bit in neither is
        // not checked, and a mask of 0 demands nothing. The "CTS flow alone" row therefore says
        // nothing about the input flags.
        tcflag_t iflagSet;
        tcflag_t iflagClear;
        tcflag_t cflagSet;
        tcflag_t cflagClear;
    };
    const Case cases[] = {
        // Checking asked for, but no parity to check: no marking, so the
        // kernel keeps the input on its bulk path.
        {"program discipline", [](DCB*) {}, 0, INPCK | PARMRK | IGNPAR | IXON | IXOFF, CRTSCTS, 0},
        {"no parity checking", [](DCB* d) { d->fParity = 0; }, 0, INPCK | PARMRK | IGNPAR, CRTSCTS,
         0},
        {"even parity checked", [](DCB* d) { d->Parity = EVENPARITY; }, INPCK | PARMRK, IGNPAR, 0,
         0},
        {"odd parity checked", [](DCB* d) { d->Parity = ODDPARITY; }, INPCK | PARMRK, IGNPAR, 0, 0},
        {"mark parity checked", [](DCB* d) { d->Parity = MARKPARITY; }, INPCK | PARMRK, IGNPAR, 0,
         0},
        {"space parity checked", [](DCB* d) { d->Parity = SPACEPARITY; }, INPCK | PARMRK, IGNPAR, 0,
         0},
        {"even parity, no checking",
         [](DCB* d) {
             // The line still uses even parity, but errors are not asked for. Together with the
             // first row this shows that marking needs both fParity and a parity other than none.
             d->Parity = EVENPARITY;
             d->fParity = 0;
         },
         0, INPCK | PARMRK | IGNPAR, 0, 0},
        {"CTS flow alone",
         [](DCB* d) {
             // Termios has a single CRTSCTS bit for both directions, so either field of the record
             // alone is enough to set it. Each flow row sets both fields, since the unchanged
             // record already leads to CRTSCTS.
             d->fRtsflow = 0;
             d->fOutxCtsFlow = 1;
         },
         0, 0, CRTSCTS, 0},
        {"RTS flow alone",
         [](DCB* d) {
             d->fRtsflow = 1;
             d->fOutxCtsFlow = 0;
         },
         0, 0, CRTSCTS, 0},
        {"no hardware flow",
         [](DCB* d) {
             // CRTSCTS goes away only when both fields are off.
             d->fRtsflow = 0;
             d->fOutxCtsFlow = 0;
         },
         0, 0, 0, CRTSCTS},
        {"XON/XOFF out", [](DCB* d) { d->fOutX = 1; }, IXON, IXOFF, 0, 0},
        {"XON/XOFF in", [](DCB* d) { d->fInX = 1; }, IXOFF, IXON, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DCB d = ProgramDcb();
        c.change(&d);
        LineSettings s;
        ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
        EXPECT_EQ(s.tio.c_iflag & c.iflagSet, c.iflagSet);
        EXPECT_EQ(s.tio.c_iflag & c.iflagClear, 0u);
        EXPECT_EQ(s.tio.c_cflag & c.cflagSet, c.cflagSet);
        EXPECT_EQ(s.tio.c_cflag & c.cflagClear, 0u);
        // With PARMRK the kernel doubles a real FF and puts FF 00 before a bad byte, so the reader
        // must know whether to decode. A flag that disagreed with tio would corrupt data or let
        // the marks through as data.
        EXPECT_EQ(s.markErrors, (s.tio.c_iflag & PARMRK) != 0);
        EXPECT_EQ(s.ctsFlow, (s.tio.c_cflag & CRTSCTS) != 0);
    }
}

TEST(CommTermios, RawModeWhateverTheDeviceHad) {
    LineSettings s;
    ASSERT_EQ(DcbToTermios(ProgramDcb(), CookedBase(), &s), 0);
    // INLCR, IGNCR and IGNBRK are not set in the base, so for them this shows only that the
    // conversion does not add them; the rest must actually be cleared.
    EXPECT_EQ(s.tio.c_iflag &
                  (ICRNL | INLCR | IGNCR | ISTRIP | IXANY | IMAXBEL | BRKINT | IGNBRK | IGNPAR),
              0u);
    EXPECT_EQ(s.tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(s.tio.c_lflag & (ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN), 0u);
    // CREAD was already on, but CLOCAL has to be added: without it the modem's carrier line could
    // block an open or hang up the port.
    EXPECT_EQ(s.tio.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    // Kept from the device: bits the record does not decide.
    EXPECT_NE(s.tio.c_cflag & HUPCL, 0u);
    // VMIN 1, VTIME 0: with O_NONBLOCK an empty read is EAGAIN, 0 only a hangup.
    EXPECT_EQ(s.tio.c_cc[VMIN], 1);
    EXPECT_EQ(s.tio.c_cc[VTIME], 0);
}

TEST(CommTermios, DriverSideSettings) {
    DCB d = ProgramDcb();
    LineSettings s;
    ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
    EXPECT_TRUE(s.raiseDtr);
    EXPECT_TRUE(s.raiseRts);
    EXPECT_FALSE(s.stripNul);
    EXPECT_EQ(s.ctsTimeoutMs, 1000u);

    // The same d and s are used again, so the second conversion must also turn back what the first
    // one set, such as raiseDtr and raiseRts going from true to false.
    d.fDtrDisable = 1;
    d.fRtsDisable = 1;
    d.fNull = 1;
    d.CtsTimeout = 250;
    d.fOutX = 1;
    // An unusual character shows that the record's own value is used, while the zero below counts
    // as not given.
    d.XonChar = 0x21;
    d.XoffChar = 0;
    ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
    EXPECT_FALSE(s.raiseDtr);
    EXPECT_FALSE(s.raiseRts);
    EXPECT_TRUE(s.stripNul);
    EXPECT_EQ(s.ctsTimeoutMs, 250u);
    EXPECT_EQ(s.tio.c_cc[VSTART], 0x21);
    EXPECT_EQ(s.tio.c_cc[VSTOP], 0x13);  // DC3 when the record gives none
}

TEST(CommTermios, TermiosBackToDcb) {
    DCB d = ProgramDcb();
    d.ByteSize = 7;
    d.Parity = MARKPARITY;
    d.StopBits = TWOSTOPBITS;
    LineSettings s;
    ASSERT_EQ(DcbToTermios(d, CookedBase(), &s), 0);
    // Zeroed first, so the nonzero fields checked below can have come only from TermiosToDcb.
    DCB back{};
    // The rate is passed separately and comes back as given; it is not read out of tio. Two stop
    // bits survive the round trip, but one and a half could not, since both are stored as the same
    // CSTOPB.
    platform::comm::TermiosToDcb(s.tio, 9600, &back);
    EXPECT_EQ(back.BaudRate, 9600);
    EXPECT_EQ(back.ByteSize, 7);
    EXPECT_EQ(back.Parity, MARKPARITY);
    EXPECT_EQ(back.StopBits, TWOSTOPBITS);
    EXPECT_EQ(back.fParity, 1u);
    EXPECT_EQ(back.fOutxCtsFlow, 1u);
}

// What the device's error counters gained becomes CE_ bits; the errors that
// marking reports byte by byte are left to it.
TEST(CommTermios, CounterErrors) {
    struct Case {
        const char* what;
        void (*change)(serial_icounter_struct*);
        bool marking;
        uint16_t bits;
    };
    // A bit tells that a counter changed, not by how much: parity going from 2 to 5 gives a single
    // CE_RXPARITY. The wrapped row goes from 7 to 0, so counters must be compared for difference,
    // not for growth.
    const Case cases[] = {
        {"nothing new", [](serial_icounter_struct*) {}, false, 0},
        {"nothing new, transmit counted", [](serial_icounter_struct* c) { c->tx += 5; }, false, 0},
        {"framing", [](serial_icounter_struct* c) { ++c->frame; }, false, CE_FRAME},
        {"parity", [](serial_icounter_struct* c) { c->parity += 3; }, false, CE_RXPARITY},
        {"break", [](serial_icounter_struct* c) { ++c->brk; }, false, CE_BREAK},
        {"device overrun", [](serial_icounter_struct* c) { ++c->overrun; }, false, CE_OVERRUN},
        {"buffer overrun", [](serial_icounter_struct* c) { ++c->buf_overrun; }, false, CE_RXOVER},
        {"several at once",
         [](serial_icounter_struct* c) {
             ++c->frame;
             ++c->overrun;
             ++c->brk;
         },
         false, CE_FRAME | CE_OVERRUN | CE_BREAK},
        {"a counter that wrapped", [](serial_icounter_struct* c) { c->frame = 0; }, false,
         CE_FRAME},
        {"marked: framing left to the marks", [](serial_icounter_struct* c) { ++c->frame; }, true,
         0},
        {"marked: parity and break left to the marks",
         [](serial_icounter_struct* c) {
             ++c->parity;
             ++c->brk;
         },
         true, 0},
        {"marked: overruns still counted",
         [](serial_icounter_struct* c) {
             ++c->overrun;
             ++c->buf_overrun;
             ++c->frame;
         },
         true, CE_OVERRUN | CE_RXOVER},
    };
    // The counts start above zero because they run on for the device's lifetime: a frame count of
    // 7 both before and after is no new error.
    serial_icounter_struct before{};
    before.frame = 7;
    before.parity = 2;
    before.brk = 1;
    before.overrun = 4;
    before.buf_overrun = 9;
    before.rx = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serial_icounter_struct now = before;
        // Received bytes go up in each row, so ordinary traffic must not produce a bit by itself.
        now.rx += 100;
        c.change(&now);
        EXPECT_EQ(platform::comm::CounterErrors(before, now, c.marking), c.bits);
    }
}

// Entries as text: data bytes in hex, dropped bytes as "!" and their bits.
std::string Decode(MarkDecoder* decoder, const std::vector<uint8_t>& in, bool marking,
                   bool stripNul) {
    // One entry more than the input, because an FF held back from an earlier call can come out
    // along with the new bytes: one byte in may give two entries.
    std::vector<uint16_t> out(in.size() + 1);
    size_t n =
        DecodeInput(decoder, in.data(), in.size(), marking, stripNul, CE_RXPARITY, out.data());
    std::string text;
    char item[16];
    for (size_t i = 0; i < n; ++i) {
        if (out[i] & kLineErrorEntry) {
            // The entry flag is masked off so that the text shows just the error bits.
            std::snprintf(item, sizeof item, "!%x ", out[i] & ~kLineErrorEntry);
        } else {
            std::snprintf(item, sizeof item, "%02x ", out[i]);
        }
        text += item;
    }
    return text;
}

TEST(CommTermios, MarkedInputDecodes) {
    struct Case {
        std::vector<uint8_t> in;
        bool marking;
        bool stripNul;
        const char* out;
    };
    const Case cases[] = {
        {{0x41, 0x42}, true, false, "41 42 "},
        {{0xFF, 0xFF}, true, false, "ff "},                          // a real FF
        {{0x41, 0xFF, 0x00, 0x42, 0x43}, true, false, "41 !4 43 "},  // parity error on 42
        {{0xFF, 0x00, 0x00}, true, false, "!10 "},                   // break
        {{0xFF, 0xFF, 0xFF, 0xFF}, true, false, "ff ff "},
        {{0x00, 0x41, 0x00}, true, true, "41 "},  // fNull strips NULs
        {{0x00, 0x41, 0x00}, true, false, "00 41 00 "},
        {{0xFF, 0xFF, 0x00}, false, false, "ff ff 00 "},          // without marking all is data
        {{0x00, 0xFF, 0x00, 0x41, 0x00}, false, true, "ff 41 "},  // stripped without marking
        {{0xFF, 0x41}, true, false, "ff 41 "},                    // not a marking sequence: kept
    };
    for (const Case& c : cases) {
        std::string input;
        for (uint8_t b : c.in) {
            input += std::to_string(b) + " ";
        }
        SCOPED_TRACE("input " + input);
        // A fresh decoder for each row, as a sequence left open at the end of one input would
        // otherwise run into the next.
        MarkDecoder decoder;
        EXPECT_EQ(Decode(&decoder, c.in, c.marking, c.stripNul), c.out);
    }
}

// One decoder serves all the calls, since it remembers an unfinished sequence; a new one per read
// would lose the held bytes.
TEST(CommTermios, MarkingSequenceCutBetweenReads) {
    MarkDecoder decoder;
    EXPECT_EQ(Decode(&decoder, {0x41, 0xFF}, true, false), "41 ");
    // The first FF completes the pair begun in the previous call and gives one data FF. The last
    // FF is held again, as it may open another sequence.
    EXPECT_EQ(Decode(&decoder, {0xFF, 0x42, 0xFF}, true, false), "ff 42 ");
    // FF 00 is now pending and still gives nothing: the next byte decides between a break and a
    // bad byte.
    EXPECT_EQ(Decode(&decoder, {0x00}, true, false), "");
    // 7E is the bad byte itself, so it is dropped and one error entry stands in its place; 43 is
    // data again.
    EXPECT_EQ(Decode(&decoder, {0x7E, 0x43}, true, false), "!4 43 ");
    // A sequence begun in one read may end in two entries in the next.
    EXPECT_EQ(Decode(&decoder, {0xFF}, true, false), "");
    // 44 cannot continue a sequence, so the held FF is released as data ahead of it.
    EXPECT_EQ(Decode(&decoder, {0x44}, true, false), "ff 44 ");
}

}  // namespace
