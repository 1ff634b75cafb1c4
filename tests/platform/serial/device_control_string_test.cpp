// BuildCommDCB: the strings the settings writer produces, strings a user
// types, and refusals that leave the record usable.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/api/comm_api.h"
#include "tests/platform/serial/program_dcb.h"

namespace {

// Feeds device control strings to BuildCommDCB and compares the five fields such a string can set.
// Of picks those fields out of the record and Show turns them into one line of text, so a mismatch
// prints every value at once. Table strings start from a fresh Marked record, so a field the
// string left out shows its mark and not a plausible default. Three tests share this path:
// accepted strings, refused strings, and the full set of combinations the settings writer can
// build.
struct Fields {
    int id;
    long rate;
    int byteSize;
    int parity;
    int stopBits;
};

Fields Of(const DCB& d) {
    return {d.Id, static_cast<long>(d.BaudRate), d.ByteSize, d.Parity, d.StopBits};
}

// The buffer holds even extreme values: 29 characters of fixed text, up to 11 for each of the four
// ints and 20 for a 64-bit long make 93, plus the terminator.
std::string Show(const Fields& f) {
    char text[96];
    std::snprintf(text, sizeof text, "Id %d rate %ld bits %d parity %d stop %d", f.id, f.rate,
                  f.byteSize, f.parity, f.stopBits);
    return text;
}

// The program's record with every field a string sets marked by a value no
// string gives.
DCB Marked() {
    // Id 9 lies outside the 0 to 3 that com1 to com4 give. CtsTimeout and the flag bits keep
    // ProgramDcb's values, which the accepted cases check afterwards.
    DCB d = ProgramDcb(9);
    d.BaudRate = 4321;
    d.ByteSize = 5;
    d.Parity = 9;
    d.StopBits = 9;
    return d;
}

TEST(DeviceControlString, AcceptedStrings) {
    struct Case {
        const char* text;
        Fields want;
    };
    // The port number is stored less one, so com2 gives Id 1. Two-digit rates are short codes (96
    // gives 9600, 30 gives 300, 11 gives 110), while longer ones are taken as they stand, so 110
    // also gives 110. Parity n, o, e, m, s becomes 0 to 4, and stop bits 1, 1.5, 2 become 0, 1, 2.
    const Case cases[] = {
        {"com2:96,n,8,1", {1, 9600, 8, 0, 0}},  // the default
        {"COM2:96,N,8,1", {1, 9600, 8, 0, 0}},
        {"com1:19,E,7,2,", {0, 19200, 7, 2, 2}},  // two stop bits end in "2,"
        {"com1:19,E,7,2", {0, 19200, 7, 2, 2}},
        {"com4:38,o,8,1", {3, 38400, 8, 1, 0}},
        {"com3:30,N,8,1", {2, 300, 8, 0, 0}},
        {"com1:11,N,8,1", {0, 110, 8, 0, 0}},
        {"com1:9600,n,8,1", {0, 9600, 8, 0, 0}},
        {"COM3:19200,E,7,2", {2, 19200, 7, 2, 2}},
        {"com1:110,n,8,1", {0, 110, 8, 0, 0}},
        {"com1:57600,n,8,1", {0, 57600, 8, 0, 0}},
        {"com1:65535,n,8,1", {0, 65535, 8, 0, 0}},
        // Rates past the original's 16 bits, as the settings file stores them.
        {"com1:115200,N,8,1", {0, 115200, 8, 0, 0}},
        {"com2:230400,n,8,1", {1, 230400, 8, 0, 0}},
        {"com1:921600,E,7,2,", {0, 921600, 7, 2, 2}},
        {"com1:4000000,N,8,1", {0, 4000000, 8, 0, 0}},
        {"com1:12000000,N,8,1", {0, 12000000, 8, 0, 0}},
        {"250000", {9, 250000, 5, 9, 9}},
        {"com2:14400,m,8,1", {1, 14400, 8, 3, 0}},
        {"com2:9600,S,8,1", {1, 9600, 8, 4, 0}},
        {"com2:9600, e, 7, 2", {1, 9600, 7, 2, 2}},  // blanks after commas
        {"  com2 : 9600 , e , 7 , 1  ", {1, 9600, 7, 2, 0}},
        {"Com1:2400,e,7,1.5", {0, 2400, 7, 2, 1}},
        {"com1 1200,n,8,1", {0, 1200, 8, 0, 0}},
        // Fields left out keep what the record held.
        {"19200", {9, 19200, 5, 9, 9}},
        {"com3:4800", {2, 4800, 5, 9, 9}},
        {"com3:4800,o", {2, 4800, 5, 1, 9}},
        {"com3:4800,o,7", {2, 4800, 7, 1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        DCB d = Marked();
        // A refused string ends the whole test here, so the rows after it are not run.
        ASSERT_EQ(BuildCommDCB(c.text, &d), 0);
        EXPECT_EQ(Show(Of(d)), Show(c.want));
        // Fields the text does not name are left alone.
        EXPECT_EQ(d.CtsTimeout, 1000);
        EXPECT_EQ(d.fParity, 1u);
        EXPECT_EQ(d.fRtsflow, 1u);
    }
}

TEST(DeviceControlString, RefusedStringsLeaveTheRecordUnchanged) {
    // A port alone is refused although a rate alone is accepted. One comma may follow the stop
    // bits, as in the accepted "7,2,", but a second one or any further text is an error.
    const char* cases[] = {
        "",
        "   ",
        "com5:96,n,8,1",
        "com0:96,n,8,1",
        "com:96,n,8,1",
        "lpt1:96,n,8,1",
        "com1:",
        "com1:0,n,8,1",
        "com1:123456789,n,8,1",  // more than 8 digits
        "com1:00000000000,n,8,1",
        "com1:96,x,8,1",
        "com1:96,n,9,1",
        "com1:96,n,6,1",
        "com1:96,n,8,3",
        "com1:96,n,8,0",
        "com1:96,n,8,1.4",
        "com1:96,n,8,1,x",
        "com1:96,n,8,1,,",
        "com1:96;n;8;1",
        "com1:96,,8,1",
        "com1:-96,n,8,1",
        "com12:96,n,8,1",
        "com1:96,n,8,1 junk",
        "com1:96,n,8,12",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        DCB d = Marked();
        EXPECT_NE(BuildCommDCB(text, &d), 0);
        // This catches a parser that stores fields as it reads them: "com1:96,n,8,3" goes wrong
        // only at its last field, after port, rate, parity and size have all been read.
        EXPECT_EQ(Show(Of(d)), Show(Of(Marked())));
        // Still usable: a later good string fills it as usual.
        ASSERT_EQ(BuildCommDCB("com2:96,n,8,1", &d), 0);
        EXPECT_EQ(Show(Of(d)), Show(Fields{1, 9600, 8, 0, 0}));
    }
    DCB d = Marked();
    // A null string or a null record gives an error return, not a crash.
    EXPECT_NE(BuildCommDCB(nullptr, &d), 0);
    EXPECT_NE(BuildCommDCB("com1:96,n,8,1", nullptr), 0);
}

// Every string the settings writer can produce reads back as the values it
// was written from (the writer's pieces, built here as it builds them).
TEST(DeviceControlString, RoundTripOfEveryWriterString) {
    const char* ports[] = {"com1:", "com2:", "com3:", "com4:"};
    struct Rate {
        const char* code;
        int rate;
    };
    // Each piece carries its own comma, so plain concatenation gives a complete string such as
    // "com1:96,N,8,1".
    const Rate rates[] = {{"30,", 300},  {"60,", 600},  {"12,", 1200},  {"24,", 2400},
                          {"48,", 4800}, {"96,", 9600}, {"19,", 19200}, {"38,", 38400}};
    const char* parities[] = {"N,", "O,", "E,"};
    const char* sizes[] = {"7,", "8,"};
    const char* stops[] = {"1", "2,"};
    // The loop indices double as the expected values: port is the Id, parity 0 to 2 follows N, O,
    // E, size adds to 7, and stop 1 means the value 2. That makes 384 strings, each tried as
    // written and in lower case.
    for (int port = 0; port < 4; ++port) {
        for (const Rate& rate : rates) {
            for (int parity = 0; parity < 3; ++parity) {
                for (int size = 0; size < 2; ++size) {
                    for (int stop = 0; stop < 2; ++stop) {
                        std::string text = std::string(ports[port]) + rate.code + parities[parity] +
                                           sizes[size] + stops[stop];
                        for (int lower = 0; lower < 2; ++lower) {
                            std::string t = text;
                            if (lower) {
                                for (char& ch : t) {
                                    ch = static_cast<char>(std::tolower(ch));
                                }
                            }
                            SCOPED_TRACE("text \"" + t + "\"");
                            // The longest form is 5 characters of port, 3 of rate and 2 each for
                            // parity, size and "2,", which is 14.
                            ASSERT_LE(t.size(), 14u);
                            DCB d = Marked();
                            ASSERT_EQ(BuildCommDCB(t.c_str(), &d), 0);
                            EXPECT_EQ(Show(Of(d)), Show(Fields{port, rate.rate, 7 + size, parity,
                                                               stop ? 2 : 0}));
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
