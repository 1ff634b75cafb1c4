// The settings file: defaults, the device-control string written from
// CommDcb, the placement text, and what the main window's destruction
// stores.
#include "link/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "platform/api/comm_api.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "tests/fakes/program_fixture.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/support/whole_file.h"

namespace {

// Tests how the program's settings travel between App and the [tavro] section of vuk.ini. Most
// fixture tests start from fresh state, put a file, a DCB or a main window in place, call the read
// or save functions, and check the stored text or the values read back. App is the shared state:
// the save functions take their values from it, so a test fills App.CommDcb or App.hWndMain before
// saving. The ParseRect tests need no fixture, since that function works only on the text and RECT
// it is given.
LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Saves the settings of a record that holds only these values.
void SaveSettingsOf(BYTE id, DWORD rate, BYTE parity, BYTE byteSize, BYTE stopBits) {
    // Clearing the whole record first keeps values from an earlier table row out of this save,
    // which reads App.CommDcb.
    App.CommDcb = DCB{};
    App.CommDcb.Id = id;
    App.CommDcb.BaudRate = rate;
    App.CommDcb.Parity = parity;
    App.CommDcb.ByteSize = byteSize;
    App.CommDcb.StopBits = stopBits;
    SaveCommSettings();
}

// The program's fresh state; each test makes the main window it needs.
class SettingsFileTest : public ProgramFixture {
protected:
    void SetUp() override { StartFresh(); }

    // A plain top-level window as the main window, at (x, y) and w by h.
    void MakeMainWindow(int16_t x, int16_t y, int16_t w, int16_t h) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "SettingsTestWindow";
        // A failed ASSERT returns only from this helper, not from the test that called it, and it
        // needs a void function. That is why the window is handed over through App.hWndMain and
        // not as a return value.
        ASSERT_TRUE(RegisterClass(&wc));
        App.hWndMain = CreateWindow("SettingsTestWindow", "test", WS_OVERLAPPEDWINDOW, x, y, w, h,
                                    0, 0, 0, nullptr);
        ASSERT_NE(App.hWndMain, 0);
        ShowWindow(App.hWndMain, SW_SHOWNORMAL);
    }

    // The "(absent)" default tells a missing key from an empty one: without the key it comes back
    // itself, while "Retries=" gives "".
    static std::string Stored(const char* key) {
        char value[64];
        GetPrivateProfileString("tavro", key, "(absent)", value, sizeof value, "vuk.ini");
        return value;
    }

    // The raw text shows what a lookup by key hides: the order of the keys, their spelling and
    // anything extra in the file.
    std::string FileText() const { return ReadWholeFile(dir_ + "/vuk.ini"); }

    // The placement the next run starts with.
    static RECT PlacementReadBack() {
        char settingsText[SETTINGS_VALUE_SIZE];
        char positionText[SETTINGS_VALUE_SIZE];
        ReadSettings(settingsText, positionText);
        // Starts from the default placement, because ParseRect leaves the rectangle alone when the
        // text is refused or has too few numbers.
        RECT placement = {20, 20, 400, 300};
        ParseRect(&placement, positionText);
        return placement;
    }
};

// A placement uses RECT as x, y, width and height, so right and bottom are sizes here, unlike the
// edges GetWindowRect gives.
void ExpectPlacement(const RECT& r, int16_t x, int16_t y, int16_t w, int16_t h) {
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.top, y);
    EXPECT_EQ(r.right, w);
    EXPECT_EQ(r.bottom, h);
}

TEST_F(SettingsFileTest, WithoutAFileTheDefaultsAreReadAndWrittenBack) {
    char settingsText[SETTINGS_VALUE_SIZE];
    char positionText[SETTINGS_VALUE_SIZE];
    ReadSettings(settingsText, positionText);
    EXPECT_STREQ(settingsText, "com2:96,n,8,1");
    EXPECT_STREQ(positionText, "20 20 400 300");

    // Zeros differ from every expected number, so 20 20 400 300 can only have come from the text.
    RECT placement = {0, 0, 0, 0};
    ParseRect(&placement, positionText);
    ExpectPlacement(placement, 20, 20, 400, 300);

    // The text counts ports from 1 and the Id from 0, so com2 gives Id 1. The rate 96 is a short
    // code for 9600.
    ASSERT_EQ(BuildCommDCB(settingsText, &App.CommDcb), 0);
    EXPECT_EQ(App.CommDcb.Id, 1);
    EXPECT_EQ(App.CommDcb.BaudRate, 9600);
    EXPECT_EQ(App.CommDcb.Parity, NOPARITY);
    EXPECT_EQ(App.CommDcb.ByteSize, 8);
    EXPECT_EQ(App.CommDcb.StopBits, ONESTOPBIT);

    MakeMainWindow(placement.left, placement.top, placement.right, placement.bottom);
    // The keys are new to the file, so they land in the order of these three calls, and the exact
    // text below depends on that order.
    SavePosition();
    SaveCommSettings();
    SaveLineEnds();
    EXPECT_EQ(Stored("Position"), "20 20 400 300");
    // The default text has a small n, but the saved text is built anew from the DCB and has a
    // capital N.
    EXPECT_EQ(Stored("Settings"), "com2:96,N,8,1");
    EXPECT_EQ(FileText(),
              "[tavro]\nPosition=20 20 400 300\nSettings=com2:96,N,8,1\nLineEnds=CRLF\n");
}

TEST_F(SettingsFileTest, StoredValuesAreReadAndCutTo30Characters) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // ReadSettings opens it. Section and key names differ in case from the ones the program
    // writes, and must still be found.
    std::ofstream(dir_ + "/vuk.ini") << "[Tavro]\nsettings=com1:19,E,7,2,\nPOSITION=1 2 3 "
                                        "4,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n";
    char settingsText[SETTINGS_VALUE_SIZE];
    char positionText[SETTINGS_VALUE_SIZE];
    ReadSettings(settingsText, positionText);
    EXPECT_STREQ(settingsText, "com1:19,E,7,2,");
    EXPECT_EQ(std::strlen(positionText), 30u);
    EXPECT_EQ(std::string(positionText, 7), "1 2 3 4");
}

// "Retries" gives the sender's attempts per refused frame; without a usable
// number the default of 3 holds. Nothing writes it back.
TEST_F(SettingsFileTest, RetriesGivesTheAttemptsPerFrame) {
    struct Case {
        const char* line;  // in [tavro]; empty for no key
        int16_t attempts;
    };
    // Usable numbers run from 1 to 100. 4294967298 is 2^32 + 2, so cutting it to 32 bits would
    // give a plausible 2; the expected 3 shows it is refused instead.
    const Case cases[] = {
        {"", 3},
        {"Retries=1", 1},
        {"Retries=5", 5},
        {"retries= 7", 7},
        {"Retries=100", 100},
        {"Retries=0", 3},
        {"Retries=-2", 3},
        {"Retries=101", 3},
        {"Retries=many", 3},
        {"Retries=65539", 3},
        {"Retries=4294967298", 3},
        {"Retries=", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(dir_ + "/vuk.ini") << "[tavro]\n" << c.line << "\n";
        // Resets App so that the attempts read for one case cannot pass for the next one's result.
        App = AppState{};
        char settingsText[SETTINGS_VALUE_SIZE];
        char positionText[SETTINGS_VALUE_SIZE];
        ReadSettings(settingsText, positionText);
        EXPECT_EQ(App.TxAttempts, c.attempts);
    }
    SaveCommSettings();
    // The last case left "Retries=" in the file. An empty text here means the save neither removed
    // the key nor filled in the 3 in use.
    EXPECT_EQ(Stored("Retries"), "");
}

// "LineEnds" chooses the received file's line ends and is written back as
// it was read, whatever this run did (--lf sets fLineEndsLF for one run); a
// text that is neither is said, means CR LF, and stays in the file as it
// stood. The other keys are left as they are.
TEST_F(SettingsFileTest, LineEndsIsReadAndWrittenBackAsStored) {
    struct Case {
        const char* line;  // in [tavro]; empty for no key
        BOOL lf;
        const char* stored;  // after the run, which also set --lf
        bool said;
    };
    // A missing key silently becomes CRLF, but a key with an empty value counts as an unknown
    // text: it is reported and stays empty. Known words are matched in any case and stored in
    // capitals, so "lf" comes back as LF.
    const Case cases[] = {
        {"", 0, "CRLF", false},
        {"LineEnds=CRLF", 0, "CRLF", false},
        {"LineEnds=LF", 1, "LF", false},
        {"lineends = lf", 1, "LF", false},
        {"LineEnds=crlf", 0, "CRLF", false},
        {"LineEnds=CR", 0, "CR", true},
        {"LineEnds=LFX", 0, "LFX", true},
        {"LineEnds=", 0, "", true},
    };
    ScriptedFrontEnd frontEnd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(dir_ + "/vuk.ini") << "[tavro]\nRetries=5\n" << c.line << "\n";
        App = AppState{};
        // One front end serves all the cases, so its messages are cleared to make the count below
        // belong to this case alone.
        frontEnd.diagnostics.clear();
        char settingsText[SETTINGS_VALUE_SIZE];
        char positionText[SETTINGS_VALUE_SIZE];
        ReadSettings(settingsText, positionText);
        EXPECT_EQ(App.fLineEndsLF, c.lf);
        EXPECT_EQ(frontEnd.diagnostics.size(), c.said ? 1u : 0u);
        // Stands in for --lf. In the CRLF rows the flag now disagrees with the file, so a save
        // that took its value from the flag would store LF and fail.
        App.fLineEndsLF = 1;
        SaveLineEnds();
        EXPECT_EQ(Stored("LineEnds"), c.stored);
        EXPECT_EQ(Stored("Retries"), "5");
    }
}

struct DcbCase {
    BYTE id;
    DWORD rate;
    BYTE parity;
    BYTE byteSize;
    BYTE stopBits;
    const char* text;
};

TEST_F(SettingsFileTest, CommSettingsAreWrittenFromThePieces) {
    // Rates with a code are written as their first two digits, such as 19200 as 19. An unusable
    // piece falls back alone: mark parity becomes N, 5 data bits become 8 and Id 4 becomes com1,
    // while the other pieces stay. Two stop bits are written with a trailing comma.
    const DcbCase cases[] = {
        {1, 9600, NOPARITY, 8, ONESTOPBIT, "com2:96,N,8,1"},
        {0, 19200, EVENPARITY, 7, TWOSTOPBITS, "com1:19,E,7,2,"},
        {2, 300, ODDPARITY, 8, ONESTOPBIT, "com3:30,O,8,1"},
        {3, 600, NOPARITY, 8, ONESTOPBIT, "com4:60,N,8,1"},
        {0, 1200, NOPARITY, 8, ONESTOPBIT, "com1:12,N,8,1"},
        {0, 2400, NOPARITY, 8, ONESTOPBIT, "com1:24,N,8,1"},
        {0, 4800, NOPARITY, 8, ONESTOPBIT, "com1:48,N,8,1"},
        {0, 38400, NOPARITY, 8, ONESTOPBIT, "com1:38,N,8,1"},
        // Rates without a code are stored as their number.
        {0, 110, NOPARITY, 8, ONESTOPBIT, "com1:110,N,8,1"},
        {0, 14400, NOPARITY, 8, ONESTOPBIT, "com1:14400,N,8,1"},
        {0, 57600, NOPARITY, 8, ONESTOPBIT, "com1:57600,N,8,1"},
        {0, 115200, NOPARITY, 8, ONESTOPBIT, "com1:115200,N,8,1"},
        {1, 4000000, EVENPARITY, 7, TWOSTOPBITS, "com2:4000000,E,7,2,"},
        {0, 50, NOPARITY, 8, ONESTOPBIT, "com1:50,N,8,1"},
        // A rate that would read as a code, and none at all, stay "96,".
        {0, 12, NOPARITY, 8, ONESTOPBIT, "com1:96,N,8,1"},
        {0, 0, NOPARITY, 8, ONESTOPBIT, "com1:96,N,8,1"},
        {4, 9600, NOPARITY, 8, ONESTOPBIT, "com1:96,N,8,1"},
        {255, 9600, NOPARITY, 8, ONESTOPBIT, "com1:96,N,8,1"},
        {1, 9600, MARKPARITY, 8, ONESTOPBIT, "com2:96,N,8,1"},
        {1, 9600, SPACEPARITY, 8, ONESTOPBIT, "com2:96,N,8,1"},
        {1, 9600, NOPARITY, 5, ONESTOPBIT, "com2:96,N,8,1"},
        {1, 9600, NOPARITY, 6, ONESTOPBIT, "com2:96,N,8,1"},
        {1, 9600, NOPARITY, 7, ONESTOPBIT, "com2:96,N,7,1"},
        {1, 9600, NOPARITY, 8, ONE5STOPBITS, "com2:96,N,8,1"},
        {1, 9600, NOPARITY, 8, TWOSTOPBITS, "com2:96,N,8,2,"},
    };
    for (const DcbCase& c : cases) {
        // The BYTE fields are cast to int because a stream would print them as characters.
        SCOPED_TRACE(testing::Message()
                     << "Id " << int(c.id) << " rate " << c.rate << " parity " << int(c.parity)
                     << " bits " << int(c.byteSize) << " stop " << int(c.stopBits));
        SaveSettingsOf(c.id, c.rate, c.parity, c.byteSize, c.stopBits);
        EXPECT_EQ(Stored("Settings"), c.text);
        // The save leaves the text it built in App.Scratch, so whatever was there before is lost.
        EXPECT_STREQ(App.Scratch, c.text);
    }
}

// What is written comes back from BuildCommDCB as the values it stands for.
TEST_F(SettingsFileTest, WrittenSettingsReadBackOnTheNextRun) {
    // The last two fields differ from what was saved where the text cannot hold the value: rate 12
    // is written as 96 and returns as 9600, and one and a half stop bits return as one.
    struct Case {
        BYTE id;
        DWORD rate;
        BYTE parity;
        BYTE byteSize;
        BYTE stopBits;
        DWORD rateBack;
        BYTE stopBack;
    } cases[] = {
        {0, 19200, EVENPARITY, 7, TWOSTOPBITS, 19200, TWOSTOPBITS},
        {1, 110, NOPARITY, 8, ONESTOPBIT, 110, ONESTOPBIT},
        {1, 14400, NOPARITY, 8, ONESTOPBIT, 14400, ONESTOPBIT},
        {1, 57600, NOPARITY, 8, ONESTOPBIT, 57600, ONESTOPBIT},
        {0, 115200, NOPARITY, 8, ONESTOPBIT, 115200, ONESTOPBIT},
        {0, 921600, ODDPARITY, 8, TWOSTOPBITS, 921600, TWOSTOPBITS},
        {0, 4000000, NOPARITY, 8, ONESTOPBIT, 4000000, ONESTOPBIT},
        {0, 12, NOPARITY, 8, ONESTOPBIT, 9600, ONESTOPBIT},
        {3, 38400, ODDPARITY, 8, ONE5STOPBITS, 38400, ONESTOPBIT},
        {2, 300, NOPARITY, 8, TWOSTOPBITS, 300, TWOSTOPBITS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Id " << int(c.id) << " rate " << c.rate);
        SaveSettingsOf(c.id, c.rate, c.parity, c.byteSize, c.stopBits);

        char settingsText[SETTINGS_VALUE_SIZE];
        char positionText[SETTINGS_VALUE_SIZE];
        ReadSettings(settingsText, positionText);
        // A separate, cleared DCB makes sure the values came through the file and not from
        // App.CommDcb.
        DCB back = {};
        ASSERT_EQ(BuildCommDCB(settingsText, &back), 0) << settingsText;
        EXPECT_EQ(back.Id, c.id);
        EXPECT_EQ(back.BaudRate, c.rateBack);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.StopBits, c.stopBack);
    }
}

struct RectCase {
    const char* text;
    RECT expected;
};

TEST(ParseRect, ReadsFourNumbersBetweenBlanksAndCommas) {
    // A number ends at its first unfit character and the rest of that word is skipped, so "1x"
    // gives 1 and "2.5" gives 2. A word with no digits still takes a place, as 0: "1 x 3 4" gives
    // 1, 0, 3, 4.
    const RectCase cases[] = {
        {"10,10,640,480", {10, 10, 640, 480}},
        {"10 10 640 480", {10, 10, 640, 480}},
        {"10, 10 ,640  480", {10, 10, 640, 480}},
        {"  ,,10,,,10  640 , 480,, ", {10, 10, 640, 480}},
        {"-8 -8 +656 496", {-8, -8, 656, 496}},
        {"1 2 3 4 5 6", {1, 2, 3, 4}},
        {"1 2 3 4T", {1, 2, 3, 4}},
        {"1x 2.5 \t3 4", {1, 2, 3, 4}},
        {"1 x 3 4", {1, 0, 3, 4}},
        {"1 - 3 4", {1, 0, 3, 4}},
        {"-32768 -32768 32767 32767", {-32768, -32768, 32767, 32767}},
        // Only four numbers are read: a fifth out of range does not count.
        {"1 2 3 4 99999", {1, 2, 3, 4}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.text);
        char text[64];
        // ParseRect writes into its text, so it gets a copy and not the string literal.
        std::strcpy(text, c.text);
        RECT r = {7, 7, 7, 7};
        ParseRect(&r, text);
        ExpectPlacement(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

// A number outside the 16 bits the placement holds is never wrapped: the
// whole text is refused and the placement stays.
TEST(ParseRect, NumberOutOfRangeKeepsThePlacement) {
    // Wrapped to 16 bits, 70000 would become 4464. In "1 2 3 32768" only the last number is out of
    // range, yet the first three must not be stored either.
    for (const char* given :
         {"70000 -32768 32767 65535", "99999999999 0 0 1", "1 2 3 32768", "-32769,0,0,0"}) {
        SCOPED_TRACE(given);
        char text[64];
        std::strcpy(text, given);
        RECT r = {7, 7, 7, 7};
        EXPECT_EQ(ParseRect(&r, text), PLACEMENT_OUT_OF_RANGE);
        ExpectPlacement(r, 7, 7, 7, 7);
    }
}

TEST(ParseRect, FewerThanFourNumbersKeepThePlacement) {
    // Delimiters alone never count as a number, so the comma after 30 in the last text does not
    // supply a fourth.
    for (const char* given : {"", "   ", ",,,", "10", "10,20", "10 20 30", " 10 , 20 , 30 ,"}) {
        SCOPED_TRACE(given);
        char text[64];
        std::strcpy(text, given);
        RECT r = {20, 20, 400, 300};
        ParseRect(&r, text);
        ExpectPlacement(r, 20, 20, 400, 300);
    }
}

// The command line goes on over the text after ParseRect: each delimiter that
// ended a number taken is a NUL now, everything else is where it was.
TEST(ParseRect, EndsEachNumberTakenWithANul) {
    // The comma after 20 ends that number and becomes a NUL. The second comma ended nothing, so it
    // stays in front of 30, and T5 is left whole for the caller.
    char text[] = "10,20,,30,40,T5";
    RECT r = {};
    ParseRect(&r, text);
    ExpectPlacement(r, 10, 20, 30, 40);
    // The literal is split after each NUL because "\020" in one piece would be read as a single
    // octal character.
    const char expected[] =
        "10\0"
        "20\0"
        ",30\0"
        "40\0"
        "T5";
    // Compares all 16 bytes, final NUL included; a string comparison would stop at the first NUL,
    // after "10".
    EXPECT_EQ(std::memcmp(text, expected, sizeof text), 0);
}

TEST_F(SettingsFileTest, PositionIsTheWindowRectangle) {
    MakeMainWindow(-8, 12, 656, 496);
    RECT rect;
    GetWindowRect(App.hWndMain, &rect);
    SavePosition();
    // The window rectangle holds edges but the file holds sizes: a window from -8 to 648 is stored
    // with width 656.
    std::string expected = std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                           std::to_string(rect.right - rect.left) + " " +
                           std::to_string(rect.bottom - rect.top);
    EXPECT_EQ(Stored("Position"), expected);
    EXPECT_EQ(Stored("Position"), "-8 12 656 496");
    ExpectPlacement(PlacementReadBack(), -8, 12, 656, 496);
}

TEST_F(SettingsFileTest, MinimisedWindowKeepsTheStoredPositionButSettingsAreWritten) {
    // Differs from the window's own 20 20 400 300, so an overwritten position would show.
    std::ofstream(dir_ + "/vuk.ini") << "[tavro]\nPosition=5 6 300 200\n";
    MakeMainWindow(20, 20, 400, 300);
    ShowWindow(App.hWndMain, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(App.hWndMain));
    App.CommDcb.Id = 0;
    App.CommDcb.BaudRate = 19200;
    App.CommDcb.ByteSize = 8;
    SavePosition();
    SaveCommSettings();
    EXPECT_EQ(Stored("Position"), "5 6 300 200");
    EXPECT_EQ(Stored("Settings"), "com1:19,N,8,1");
}

TEST_F(SettingsFileTest, MinimisedWindowWithoutAFileWritesNoPosition) {
    MakeMainWindow(20, 20, 400, 300);
    ShowWindow(App.hWndMain, SW_SHOWMINIMIZED);
    SavePosition();
    SaveCommSettings();
    EXPECT_EQ(Stored("Position"), "(absent)");
    // With no key stored, the next run gets the default placement.
    ExpectPlacement(PlacementReadBack(), 20, 20, 400, 300);
}

TEST_F(SettingsFileTest, MaximisedWindowStoresTheMaximisedRectangle) {
    MakeMainWindow(30, 40, 200, 100);
    ShowWindow(App.hWndMain, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(App.hWndMain));
    RECT rect;
    GetWindowRect(App.hWndMain, &rect);
    SavePosition();
    RECT back = PlacementReadBack();
    ExpectPlacement(back, rect.left, rect.top, static_cast<int16_t>(rect.right - rect.left),
                    static_cast<int16_t>(rect.bottom - rect.top));
    // The size from before maximising is not what is kept; the next run starts with the maximised
    // rectangle as its placement.
    EXPECT_NE(Stored("Position"), "30 40 200 100");
}

}  // namespace
