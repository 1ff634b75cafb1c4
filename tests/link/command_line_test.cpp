// StartRun and its splitter: flags, port, rate, timeout, preset, placement
// and the start commands it posts, for the command lines that matter.
#include "link/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/exit_status.h"
#include "link/settings_file.h"
#include "platform/api/file_api.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/link/link_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Commands = std::vector<std::pair<WORD, LPARAM>>;

// In these lists the connect command, where there is one, stands first. The comparison with
// DrainCommands covers order and lParam, so a transfer command posted ahead of its connect would
// fail.
const Commands kNothing = {};
const Commands kSend = {{IDM_CONNECT, 1}, {IDM_SEND, 1}};
const Commands kReceive = {{IDM_CONNECT, 1}, {IDM_RECEIVE, 1}};
const Commands kConnect = {{IDM_CONNECT, 1}};

// Position and outer size in screen coordinates. GetWindowRect yields edges instead, so the test
// subtracts left from right and top from bottom before comparing.
struct Placement {
    int x, y, width, height;
};
// The placement expected when no "Position" is stored and no complete /o option is given.
constexpr Placement kStoredDefault = {20, 20, 400, 300};

// Only a Normal window has its placement compared. For the other two states the test asks IsZoomed
// and IsIconic, and the rectangle expected in the row is not looked at.
enum class Shown { Normal, Maximized, Minimized };

// One command line with the state StartRun must leave behind. The members with defaults stand last
// so that most rows can omit them; a row that needs "position" must spell out placement, shown and
// settings before it.
struct StartCase {
    const char* cmdLine;
    // The exact flag word, not a subset: an extra flag fails the row too. /r and /t leave no flag
    // here and show only in the posted commands, while /a both sets TF_APPEND and asks for a
    // receive.
    WORD flags;
    // The expected Id is the character after P, as a capital, minus '1': "/p3" gives 2, "/pt"
    // gives 'T' - '1' = 84 - 49 = 35, and a bare "/p" meets the terminating NUL and gives -49.
    // "/p0" gives -1, which is why its row expects the stored 1.
    int16_t commId;  // after start-up: -1 given as none settles to the stored Id
    // A rate on the command line wins over the stored one: with "com2:19,n,8,1" stored, which
    // reads as 19200, "/b9600t" must end at 9600. A bare "/b" counts as the number 0, not as no
    // rate.
    DWORD baudRate;
    // TF_TIMEOUT tells whether /d was given, since "/d0" leaves the same 0 here as no option at
    // all. "/d65535" ends as 0xFFFFFFFF, which is -1 widened to 32 bits, whereas "/b65535" stays
    // 65535.
    DWORD timeoutSecs;
    // The name as typed, without its quotes but with its directories and with no extension added:
    // "data" stays "data" here while the title becomes "data.txt".
    const char* presetPath;
    // Empty when the name ends in a separator. Such a name is still kept as the path, but nothing
    // is posted for it, as the row for "C:\\work\\" shows.
    const char* presetTitle;
    // A usable name alone means send; /r turns it into receive, wherever it stands on the line.
    // Without a name, /t, /r and /a still start a transfer, /c only connects, and /x alone posts
    // nothing.
    Commands posted;
    Placement placement = kStoredDefault;
    Shown shown = Shown::Normal;
    // A null pointer leaves the entry unwritten, so the run starts from the stored defaults; it is
    // not the same as writing an empty string.
    const char* settings = nullptr;  // "Settings" written before the run
    // Blanks and commas both separate the four numbers, and one row uses each form. An incomplete
    // option such as "/o20" must leave this stored placement untouched, not replace its first
    // number.
    const char* position = nullptr;  // "Position" written before the run
};

// The stored defaults: COM2 (Id 1) at 9600 bit/s.
const StartCase kStartCases[] = {
    {"", 0, 1, 9600, 0, "", "", kNothing},
    {"data.txt", 0, 1, 9600, 0, "data.txt", "data.txt", kSend},
    {"data.txt /p1r", 0, 0, 9600, 0, "data.txt", "data.txt", kReceive},
    {"/p1r data.txt", 0, 0, 9600, 0, "data.txt", "data.txt", kReceive},
    {"data.txt /r /x", TF_EXITONDONE, 1, 9600, 0, "data.txt", "data.txt", kReceive},
    {"data.txt\t-p3", 0, 2, 9600, 0, "data.txt", "data.txt", kSend},
    {"data", 0, 1, 9600, 0, "data", "data.txt", kSend},
    {"C:\\work\\data.txt", 0, 1, 9600, 0, "C:\\work\\data.txt", "data.txt", kSend},
    {"C:\\work\\", 0, 1, 9600, 0, "C:\\work\\", "", kNothing},
    {"/tr", 0, 1, 9600, 0, "", "", kSend},
    {"/t", 0, 1, 9600, 0, "", "", kSend},
    {"/r", 0, 1, 9600, 0, "", "", kReceive},
    {"/a", TF_APPEND, 1, 9600, 0, "", "", kReceive},
    {"/c", TF_CONNECT, 1, 9600, 0, "", "", kConnect},
    {"/x", TF_EXITONDONE, 1, 9600, 0, "", "", kNothing},
    {"/e/s", TF_ECHO | TF_LINECOUNT, 1, 9600, 0, "", "", kNothing},
    // A port outside 1..4, or none, is refused: the stored port stays; the
    // character after P is used up all the same.
    {"/p0", 0, 1, 9600, 0, "", "", kNothing},
    {"/p5", 0, 1, 9600, 0, "", "", kNothing},
    {"/p12", 0, 1, 9600, 0, "", "", kNothing},
    {"/pt", 0, 1, 9600, 0, "", "", kNothing},
    {"/p", 0, 1, 9600, 0, "", "", kNothing},
    {"/p4", 0, 3, 9600, 0, "", "", kNothing},
    {"/b9600t", 0, 1, 9600, 0, "", "", kSend, kStoredDefault, Shown::Normal, "com2:19,n,8,1"},
    {"/b2400", 0, 1, 2400, 0, "", "", kNothing},
    // A rate outside 1..99999999, or none, is refused: the stored rate stays.
    {"/b", 0, 1, 9600, 0, "", "", kNothing},
    {"/b0", 0, 1, 19200, 0, "", "", kNothing, kStoredDefault, Shown::Normal, "com2:19,n,8,1"},
    {"/b99999999999999", 0, 1, 19200, 0, "", "", kNothing, kStoredDefault, Shown::Normal,
     "com2:19,n,8,1"},
    {"/b99999999", 0, 1, 99999999, 0, "", "", kNothing},
    {"/b65535", 0, 1, 65535, 0, "", "", kNothing, kStoredDefault, Shown::Normal, "com2:19,n,8,1"},
    {"/b-1", 0, 1, 19200, 0, "", "", kNothing, kStoredDefault, Shown::Normal, "com2:19,n,8,1"},
    {"/b70000", 0, 1, 70000, 0, "", "", kNothing},
    {"/b115200", 0, 1, 115200, 0, "", "", kNothing},
    {"/b4000000/x", TF_EXITONDONE, 1, 4000000, 0, "", "", kNothing},
    {"/b57600", 0, 1, 57600, 0, "", "", kNothing, kStoredDefault, Shown::Normal, "com2:110,n,8,1"},
    {"", 0, 1, 115200, 0, "", "", kNothing, kStoredDefault, Shown::Normal, "com2:115200,N,8,1"},
    {"/d60", TF_TIMEOUT, 1, 9600, 60, "", "", kNothing},
    {"/d0", TF_TIMEOUT, 1, 9600, 0, "", "", kNothing},
    // A timeout outside 0..86400 seconds is refused, never wrapped.
    {"/d86401", 0, 1, 9600, 0, "", "", kNothing},
    {"/d65535", TF_TIMEOUT, 1, 9600, 65535, "", "", kNothing},
    {"/d86400", TF_TIMEOUT, 1, 9600, 86400, "", "", kNothing},
    {"/d-5", 0, 1, 9600, 0, "", "", kNothing},
    {"/o99999999999,1,1,1", 0, 1, 9600, 0, "", "", kNothing},
    {"/o-8,-8,640,480", 0, 1, 9600, 0, "", "", kNothing, {-8, -8, 640, 480}},
    {"/d+7c", TF_TIMEOUT | TF_CONNECT, 1, 9600, 7, "", "", kConnect},
    {"/o10,10,640,480", 0, 1, 9600, 0, "", "", kNothing, {10, 10, 640, 480}},
    {"/o10,10,640,480x", TF_EXITONDONE, 1, 9600, 0, "", "", kNothing, {10, 10, 640, 480}},
    // Each blank-separated word is one argument: O takes its one number, 20
    // is the name, 400 and 300 are further names, ignored.
    {"/o20 20 400 300",
     0,
     1,
     9600,
     0,
     "20",
     "20.txt",
     kSend,
     {5, 6, 300, 200},
     Shown::Normal,
     nullptr,
     "5 6 300 200"},
    {"/o20",
     0,
     1,
     9600,
     0,
     "",
     "",
     kNothing,
     {5, 6, 300, 200},
     Shown::Normal,
     nullptr,
     "5 6 300 200"},
    {"", 0, 1, 9600, 0, "", "", kNothing, {5, 6, 300, 200}, Shown::Normal, nullptr, "5,6,300,200"},
    // A "-" inside a name is part of it; blanks only separate words.
    {"my-file.txt", 0, 1, 9600, 0, "my-file.txt", "my-file.txt", kSend},
    {"/r  data.txt", 0, 1, 9600, 0, "data.txt", "data.txt", kReceive},
    // Names with directories, absolute and relative; quoted blanks.
    {"/data/out/notes.txt", 0, 1, 9600, 0, "/data/out/notes.txt", "notes.txt", kSend},
    {"sub/notes.txt /p1r", 0, 0, 9600, 0, "sub/notes.txt", "notes.txt", kReceive},
    {"\"my notes.txt\" /x", TF_EXITONDONE, 1, 9600, 0, "my notes.txt", "my notes.txt", kSend},
    {"-p1rx", TF_EXITONDONE, 0, 9600, 0, "", "", kReceive},
    {"/b19200/x", TF_EXITONDONE, 1, 19200, 0, "", "", kNothing},
    {"-- /p1r", 0, 1, 9600, 0, "/p1r", "p1r.txt", kSend},
    {"  data.txt", 0, 1, 9600, 0, "data.txt", "data.txt", kSend},
    {"/m", 0, 1, 9600, 0, "", "", kNothing, kStoredDefault, Shown::Maximized},
    {"/n", 0, 1, 9600, 0, "", "", kNothing, kStoredDefault, Shown::Minimized},
    {"/h", TF_HELP, 1, 9600, 0, "", "", kNothing},
    {"/?", TF_HELP, 1, 9600, 0, "", "", kNothing},
};

// Tests that call StartRun need the application's windows and settings and so use this fixture.
// Tests of the splitter and of the display name work on plain buffers and stand outside it.
class CommandLineTest : public LinkFixture {};

// The ASSERT needs a function that returns void, and a failure leaves only this helper: the
// calling test is marked failed but carries on.
void WriteSetting(const char* key, const char* value) {
    ASSERT_NE(WritePrivateProfileString(SETTINGS_SECTION, key, value, SETTINGS_FILE), 0);
}

TEST_F(CommandLineTest, StartRunActsOnEachCommandLine) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(std::string("command line \"") + c.cmdLine + "\"");
        // Each row needs a fresh application, since flags, preset, settings and queued commands
        // would otherwise carry over from the row before. The pair keeps its balance with the
        // framework, which has already called SetUp once and calls TearDown after the last row.
        TearDown();
        SetUp();
        // Stored texts go in after SetUp and before StartRun, which reads them while it starts.
        if (c.settings) {
            WriteSetting("Settings", c.settings);
        }
        if (c.position) {
            WriteSetting("Position", c.position);
        }

        EXPECT_EQ(StartRun(c.cmdLine, SW_SHOWNORMAL), 1);

        EXPECT_EQ(App.TransferFlags, c.flags);
        EXPECT_EQ(App.CommId, c.commId);
        // The record holds the Id in one byte, so a negative Id wraps: -49 from a bare "/p" is
        // expected as 207.
        EXPECT_EQ(App.CommDcb.Id, (BYTE)(c.commId & 0xFF));
        EXPECT_EQ(App.CommDcb.BaudRate, c.baudRate);
        EXPECT_EQ(App.TimeoutSecs, c.timeoutSecs);
        EXPECT_STREQ(App.PresetPath, c.presetPath);
        EXPECT_STREQ(App.PresetTitle, c.presetTitle);
        // StartRun only posts the connect command. Even for a row that expects kConnect, the port
        // must still be closed when it returns.
        EXPECT_EQ(App.fConnected, 0);
        EXPECT_FALSE(scripted_comm::IsOpen());

        if (c.shown == Shown::Normal) {
            RECT r;
            GetWindowRect(App.hWndMain, &r);
            EXPECT_EQ(r.left, c.placement.x);
            EXPECT_EQ(r.top, c.placement.y);
            EXPECT_EQ(r.right - r.left, c.placement.width);
            EXPECT_EQ(r.bottom - r.top, c.placement.height);
        }
        EXPECT_EQ(IsZoomed(App.hWndMain) != 0, c.shown == Shown::Maximized);
        EXPECT_EQ(IsIconic(App.hWndMain) != 0, c.shown == Shown::Minimized);
        // Holds for the minimized row as well, because Windows counts an iconic window as visible.
        EXPECT_TRUE(IsWindowVisible(App.hWndMain));
        EXPECT_TRUE(IsWindowVisible(App.hWndEdit));
        EXPECT_EQ(GetFocus(), App.hWndEdit);

        // Comes last because it empties the queue; the checks above see the state StartRun left,
        // before any posted command has been taken out.
        EXPECT_EQ(DrainCommands(), c.posted);
    }
}

// --lf writes received lines with LF alone for this run, over a stored
// LineEnds of CRLF; without it the stored choice holds.
TEST_F(CommandLineTest, LfOptionSetsLfLineEndsForTheRun) {
    struct Case {
        const char* cmdLine;
        const char* lineEnds;  // stored before the run, nullptr for none
        BOOL lf;
    };
    const Case cases[] = {
        {"data.txt /p1r", nullptr, 0},         {"data.txt /p1r --lf", nullptr, 1},
        {"--lf data.txt /p1r", "CRLF", 1},     {"data.txt /p1r", "LF", 1},
        {"data.txt /p1r -- --lf", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.cmdLine + "\"");
        TearDown();
        SetUp();
        if (c.lineEnds) {
            WriteSetting("LineEnds", c.lineEnds);
        }
        StartRun(c.cmdLine, SW_SHOWNORMAL);
        EXPECT_EQ(App.fLineEndsLF, c.lf);
    }
}

// Client sizes are compared, not outer ones, so frame and caption do not count. The /o size makes
// sure the pane follows a placement from the command line and not just the default one.
TEST_F(CommandLineTest, PaneFillsTheClientArea) {
    StartRun("/o10,10,640,480", SW_SHOWNORMAL);
    RECT client;
    RECT pane;
    GetClientRect(App.hWndMain, &client);
    GetClientRect(App.hWndEdit, &pane);
    EXPECT_EQ(pane.right - pane.left, client.right - client.left);
    EXPECT_EQ(pane.bottom - pane.top, client.bottom - client.top);
}

TEST_F(CommandLineTest, FileDialogRecordHoldsItsStartValues) {
    StartRun("", SW_SHOWNORMAL);
    const OPENFILENAME& ofn = App.FileDialogRecord;
    EXPECT_EQ(ofn.hwndOwner, App.hWndMain);
    EXPECT_EQ(ofn.hInstance, 0);
    EXPECT_EQ(ofn.lpstrFilter, App.FileFilter);
    EXPECT_EQ(ofn.lpstrCustomFilter, nullptr);
    EXPECT_EQ(ofn.nMaxCustFilter, 0u);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(ofn.lpstrFile, App.FilePath);
    EXPECT_EQ(ofn.nMaxFile, (DWORD)PATH_MAX);
    EXPECT_EQ(ofn.lpstrFileTitle, App.FileTitle);
    EXPECT_EQ(ofn.nMaxFileTitle, (DWORD)NAME_MAX + 5);
    EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
    EXPECT_EQ(ofn.Flags, 0x0006u);
    EXPECT_STREQ(ofn.lpstrDefExt, "TXT");
    EXPECT_EQ(ofn.lCustData, 0);
    EXPECT_EQ(ofn.lpfnHook, nullptr);
    EXPECT_EQ(ofn.lpTemplateName, nullptr);

    // The record is one the file dialogs take as it stands.
    frontEnd_.textAnswers = {"notes.txt"};
    EXPECT_EQ(GetOpenFileName(&App.FileDialogRecord), 1);
    EXPECT_STREQ(App.FileTitle, "notes.txt");
}

TEST_F(CommandLineTest, StartRunAppliesTheLineDiscipline) {
    // P takes a single character, so the "b" right after the 3 begins the next option in the same
    // group. Port and rate come from the command line, the other line parameters from the stored
    // defaults.
    StartRun("/p3b4800", SW_SHOWNORMAL);
    ExpectLineParameters(App.CommDcb, {2, 4800, 8, NOPARITY, ONESTOPBIT});
    ExpectLineDiscipline(App.CommDcb);
}

// A stored text that cannot be read: the pane and the diagnostic line say
// so, the run goes on with the default parameters (not an empty record),
// and at the end the text is written back as it stood, unless the command
// line changed port or rate.
TEST_F(CommandLineTest, UnreadableSettingsAreReportedAndTheRunGoesOn) {
    struct Case {
        const char* stored;
        const char* cmdLine;
        BYTE id;
        DWORD rate;
        const char* savedBack;
        const char* said = nullptr;  // the diagnostic, when not the usual one
    };
    const Case cases[] = {
        {"bogus", "data.txt", 1, 9600, "bogus"},
        // Longer than the 30 characters read of it: unreadable, and the file
        // keeps it whole.
        {"com1:9600,n,8,1,and-more-words-after-it", "data.txt", 1, 9600,
         "com1:9600,n,8,1,and-more-words-after-it",
         "the stored port settings \"com1:9600,n,8,1,and-more-words...\" cannot be read (longer "
         "than 30 characters); using com2:96,n,8,1"},
        {"com2:96,n,8,1 junk", "data.txt", 1, 9600, "com2:96,n,8,1 junk"},
        {"com3:96,q,8,1", "data.txt /p3", 2, 9600, "com3:96,N,8,1"},
        {"com3:0,n,8,1", "/b2400", 1, 2400, "com2:24,N,8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + ", command line " + c.cmdLine);
        TearDown();
        SetUp();
        WriteSetting("Settings", c.stored);
        frontEnd_.diagnostics.clear();
        StartRun(c.cmdLine, SW_SHOWNORMAL);
        EXPECT_NE(PaneText().find("\r\n --- Error building communication parameters. ---\r\n\r\n"),
                  std::string::npos);
        ASSERT_EQ(frontEnd_.diagnostics.size(), 1u);
        EXPECT_EQ(frontEnd_.diagnostics[0], c.said ? std::string(c.said)
                                                   : std::string("the stored port settings \"") +
                                                         c.stored +
                                                         "\" cannot be read; using com2:96,n,8,1");
        ExpectLineParameters(App.CommDcb, {c.id, c.rate, 8, NOPARITY, ONESTOPBIT});
        DrainCommands();
        SaveCommSettings();
        char saved[64];
        GetPrivateProfileString(SETTINGS_SECTION, "Settings", "", saved, sizeof saved,
                                SETTINGS_FILE);
        EXPECT_STREQ(saved, c.savedBack);
    }
}

// A number outside its option's range is refused with the option and the
// range named: nothing of it is applied (never wrapped into the range) and
// nothing of it is saved; the rest of the command line is acted on.
TEST_F(CommandLineTest, NumbersOutOfRangeAreRefusedAndNeverSaved) {
    struct Case {
        const char* cmdLine;
        const char* said;
        Commands posted;
    };
    const Case cases[] = {
        {"/b99999999999999",
         "option B: \"99999999999999\" is out of range (a rate of 1 to 99999999 bit/s); it is "
         "ignored",
         kNothing},
        {"/b0", "option B: \"0\" is out of range (a rate of 1 to 99999999 bit/s); it is ignored",
         kNothing},
        {"/b-1r", "option B: \"-1\" is out of range (a rate of 1 to 99999999 bit/s); it is ignored",
         kReceive},
        {"/p0", "option P: \"0\" is out of range (a port of 1 to 4); it is ignored", kNothing},
        {"/p9", "option P: \"9\" is out of range (a port of 1 to 4); it is ignored", kNothing},
        {"/p12r", "option P: \"12\" is out of range (a port of 1 to 4); it is ignored", kReceive},
        {"/d-5",
         "option D: \"-5\" is out of range (a timeout of 0 to 86400 seconds); it is ignored",
         kNothing},
        {"/d99999c",
         "option D: \"99999\" is out of range (a timeout of 0 to 86400 seconds); it is ignored",
         kConnect},
        {"/o99999999999,1,1,1",
         "option O: \"99999999999,1,1,1\" is out of range (each number -32768 to 32767 pixels); "
         "it is ignored",
         kNothing},
        {"/o1,2,3,-40000",
         "option O: \"1,2,3,-40000\" is out of range (each number -32768 to 32767 pixels); it is "
         "ignored",
         kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.cmdLine + "\"");
        TearDown();
        SetUp();
        frontEnd_.diagnostics.clear();
        StartRun(c.cmdLine, SW_SHOWNORMAL);
        EXPECT_EQ(frontEnd_.diagnostics, std::vector<std::string>{c.said});
        EXPECT_EQ(App.TransferFlags & TF_TIMEOUT, 0);
        EXPECT_EQ(DrainCommands(), c.posted);
        SavePosition();
        SaveCommSettings();
        char saved[64];
        GetPrivateProfileString(SETTINGS_SECTION, "Settings", "", saved, sizeof saved,
                                SETTINGS_FILE);
        EXPECT_STREQ(saved, "com2:96,N,8,1");
        GetPrivateProfileString(SETTINGS_SECTION, "Position", "", saved, sizeof saved,
                                SETTINGS_FILE);
        EXPECT_STREQ(saved, "20 20 400 300");
    }
}

// Counterpart to the test above: with readable settings the pane must stay empty, so the error
// text cannot appear on every start.
TEST_F(CommandLineTest, StoredSettingsWithoutErrorShowNothing) {
    StartRun("data.txt", SW_SHOWNORMAL);
    EXPECT_EQ(PaneText(), "");
}

// What reached the main window through SendMessage during StartRun, with
// whether the port record had been prepared by then.
struct SentCommand {
    WORD id;
    LPARAM lParam;
    bool portPrepared;
};
// Shared by the spy and the test, because a window procedure has no parameter through which the
// test could pass its own list. The test empties it before each command line.
std::vector<SentCommand> sentCommands;
WNDPROC mainProc = nullptr;

// Takes the place of the main window's procedure, notes each WM_COMMAND and passes every message
// on, so the window behaves as usual while it is watched.
LRESULT SpyMainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        // A CtsTimeout of 1000 serves as the sign that the port record has been filled in. If that
        // value changes in the program, this check must change with it, or it would report "not
        // prepared" for ever.
        sentCommands.push_back({wParam, lParam, App.CommDcb.CtsTimeout == 1000});
    }
    return CallWindowProc(mainProc, hWnd, message, wParam, lParam);
}

TEST_F(CommandLineTest, HelpContentsAreSentBeforeThePortIsPrepared) {
    for (const char* cmdLine : {"data.txt /h", "/?", "data.txt"}) {
        SCOPED_TRACE(std::string("command line \"") + cmdLine + "\"");
        TearDown();
        SetUp();
        sentCommands.clear();
        // The window is new after SetUp, so the spy has to be installed again for each command
        // line. The previous procedure is kept for CallWindowProc; without it the messages could
        // not be passed on.
        mainProc = (WNDPROC)SetWindowLong(App.hWndMain, GWL_WNDPROC, (LONG_PTR)SpyMainProc);
        ASSERT_NE(mainProc, nullptr);

        StartRun(cmdLine, SW_SHOWNORMAL);

        // Searching for the bare letter works only because "data.txt" contains no "h"; a new
        // command line with an "h" in its file name would be taken for a help request.
        bool help = std::string(cmdLine).find_first_of("h?") != std::string::npos;
        // Checked before the queue is drained. Commands posted by StartRun do not reach the spy by
        // then, so "data.txt" alone must show none here although it posts two.
        ASSERT_EQ(sentCommands.size(), help ? 1u : 0u);
        if (help) {
            EXPECT_EQ(sentCommands[0].id, IDM_HELPCONTENTS);
            EXPECT_EQ(sentCommands[0].lParam, 0);
            EXPECT_FALSE(sentCommands[0].portPrepared);
        }
        // Only the transfer's commands wait in the queue.
        EXPECT_EQ(DrainCommands(), std::string(cmdLine) == "/?" ? kNothing : kSend);
    }
}

// ---- The splitter and the display name -----------------------------------

struct SplitCase {
    // Inside quotes a backslash protects a quote or another backslash; outside them it is an
    // ordinary character, so "C:\\work\\data.txt" comes through unchanged.
    const char* cmdLine;
    // The first name wins: "a b c" gives "a". An empty quoted word is no name and does not use up
    // the place, so "\"\" data.txt" still yields "data.txt".
    const char* name;
    // Option words are joined without blanks, each with its own "/" or "-": "-e -s" becomes
    // "-e-s". Quotes do not turn options into a name; "\"/p1r\"" is still option text, and only
    // "--" or an existing file changes that.
    const char* options;
};

// Each word is the file name or option text: a word that begins with "/" or
// "-" is option text when it reads whole as option groups (or looks like
// one, with unknown letters) and names nothing that exists; "--" ends the
// options; quotes keep blanks in a word.
const SplitCase kSplitCases[] = {
    {"", "", ""},
    {" \t ", "", ""},
    {"data.txt", "data.txt", ""},
    {"data.txt /p1r", "data.txt", "/p1r"},
    {"/p1r data.txt", "data.txt", "/p1r"},
    {"data.txt\t/x", "data.txt", "/x"},
    {"/p1r /x", "", "/p1r/x"},
    {"-p1rx", "", "-p1rx"},
    {"/b19200/x", "", "/b19200/x"},
    {"/b9600t", "", "/b9600t"},
    {"/o10,10,300,200 data.txt", "data.txt", "/o10,10,300,200"},
    {"/o-8,0,300,200", "", "/o-8,0,300,200"},
    {"/d+7c", "", "/d+7c"},
    {"data.txt -e -s", "data.txt", "-e-s"},
    {"/?", "", "/?"},
    {"/o20 20 400 300", "20", "/o20"},
    {"my-file.txt", "my-file.txt", ""},
    {"/r  data.txt", "data.txt", "/r"},
    {"a b c", "a", ""},
    // Paths: a "/" after the first, a "." or letters that are no options.
    {"/tmp/x.txt", "/tmp/x.txt", ""},
    {"/home/u/notes", "/home/u/notes", ""},
    {"/srv/in", "/srv/in", ""},
    {"/a/b-c", "/a/b-c", ""},
    {"sub/notes.txt", "sub/notes.txt", ""},
    {"../up.txt /r", "../up.txt", "/r"},
    {"-x.txt", "-x.txt", ""},
    {"/x.txt", "/x.txt", ""},
    {"C:\\work\\data.txt", "C:\\work\\data.txt", ""},
    // Existing files and directories are names.
    {"/tmp", "/tmp", ""},
    {"/", "/", ""},
    // Quotes.
    {"\"my notes.txt\" /x", "my notes.txt", "/x"},
    {"\"/p1r\"", "", "/p1r"},
    {"\"a \\\"q\\\" b\\\\\"", "a \"q\" b\\", ""},
    {"\"\" data.txt", "data.txt", ""},
    // "--" ends the options.
    {"-- /p1r", "/p1r", ""},
    {"/x -- -x", "-x", "/x"},
    {"-- --", "--", ""},
    // Long options go to neither text.
    {"--lf data.txt", "data.txt", ""},
    {"/p1r --lf data.txt", "data.txt", "/p1r"},
    {"--verbose /x", "", "/x"},
    {"--baud=115200", "", ""},
    {"-- --lf", "--lf", ""},
    // Option text that is not quite right: acted on as it stands.
    {"/q", "", "/q"},
    {"/p1rq", "", "/p1rq"},
    {"/pt", "", "/pt"},
    {"-my-file", "", "-my-file"},
};

TEST(SplitCommandLine, SplitsIntoNameAndOptionText) {
    // One front end serves the whole table, because the messages that some rows cause are not
    // compared here.
    ScriptedFrontEnd frontEnd;
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(std::string("command line \"") + c.cmdLine + "\"");
        char name[CMDLINE_TEXT_SIZE];
        char options[CMDLINE_TEXT_SIZE];
        SplitCommandLine(c.cmdLine, name, options);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(options, c.options);
    }
}

// Unknown option letters, missing numbers and further names are reported
// on the diagnostic line instead of passing in silence.
TEST(SplitCommandLine, ReportsWhatItCannotUse) {
    struct Case {
        const char* cmdLine;
        // The full list in order of the words on the line, so a missing, extra or reordered
        // message fails. Each message quotes the whole word, which tells two faulty words such as
        // "/p1rq" and "-z" apart.
        std::vector<std::string> diagnostics;
    };
    const Case cases[] = {
        {"data.txt /p1r /x", {}},
        {"/q", {"unknown option letter \"q\" in \"/q\""}},
        {"/p1rq -z",
         {"unknown option letter \"q\" in \"/p1rq\"", "unknown option letter \"z\" in \"-z\""}},
        {"/pt", {"option \"p\" in \"/pt\" lacks its number"}},
        {"/b", {"option \"b\" in \"/b\" lacks its number"}},
        {"a b c",
         {"more than one file name: \"b\" is ignored",
          "more than one file name: \"c\" is ignored"}},
        {"/tmp/x.txt /srv/in", {"more than one file name: \"/srv/in\" is ignored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.cmdLine + "\"");
        // Made anew for each case so that its list starts empty. It is not handed to
        // SplitCommandLine; the messages reach it merely because it exists during the call.
        ScriptedFrontEnd frontEnd;
        char name[CMDLINE_TEXT_SIZE];
        char options[CMDLINE_TEXT_SIZE];
        SplitCommandLine(c.cmdLine, name, options);
        EXPECT_EQ(frontEnd.diagnostics, c.diagnostics);
    }
}

// A word that starts with "--" is one of the program's long options or
// unknown, whole: never read letter by letter, never a file name.
TEST(LongOptionOf, KnowsTheProgramsLongOptionsWhole) {
    struct Case {
        const char* word;
        int16_t option;
    };
    const Case cases[] = {
        {"--help", LONG_OPTION_HELP},
        {"--version", LONG_OPTION_VERSION},
        {"--lf", LONG_OPTION_LF},
        {"--", LONG_OPTION_NONE},
        {"-lf", LONG_OPTION_NONE},
        {"/lf", LONG_OPTION_NONE},
        {"lf", LONG_OPTION_NONE},
        {"", LONG_OPTION_NONE},
        {"--verbose", LONG_OPTION_UNKNOWN},
        {"--hlep", LONG_OPTION_UNKNOWN},
        {"--HELP", LONG_OPTION_UNKNOWN},
        {"--help=x", LONG_OPTION_UNKNOWN},
        {"--baud=115200", LONG_OPTION_UNKNOWN},
        {"--lfx", LONG_OPTION_UNKNOWN},
        {"---", LONG_OPTION_UNKNOWN},
        {"--p1r", LONG_OPTION_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("word \"") + c.word + "\"");
        EXPECT_EQ(LongOptionOf(c.word), c.option);
    }
}

// What the splitter returns and says for long options: --lf is a bit for
// the run, an unknown one is reported once, whole.
TEST(SplitCommandLine, ReturnsTheLongOptionsItActsOn) {
    struct Case {
        const char* cmdLine;
        WORD bits;
        std::vector<std::string> diagnostics;
    };
    const Case cases[] = {
        {"data.txt /p1r", 0, {}},
        {"--lf data.txt /p1r", LONG_BIT_LF, {}},
        {"data.txt --lf --lf", LONG_BIT_LF, {}},
        {"-- --lf", 0, {}},
        {"--verbose", 0, {"unknown option --verbose"}},
        {"--lf --baud=115200", LONG_BIT_LF, {"unknown option --baud=115200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.cmdLine + "\"");
        ScriptedFrontEnd frontEnd;
        char name[CMDLINE_TEXT_SIZE];
        char options[CMDLINE_TEXT_SIZE];
        EXPECT_EQ(SplitCommandLine(c.cmdLine, name, options), c.bits);
        EXPECT_EQ(frontEnd.diagnostics, c.diagnostics);
    }
}

// A word that names an existing file is the name, whatever it looks like.
TEST(SplitCommandLine, ExistingFileThatLooksLikeOptionsIsTheName) {
    TempDir dir("tavro-cmd");
    ASSERT_TRUE(dir.ok());
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // "-c" is looked up relative to the current directory, so the test has to move to where the
    // file is. An absolute path would contain further slashes and be a name for that reason alone.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    FILE* f = std::fopen("-c", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    char name[CMDLINE_TEXT_SIZE];
    char options[CMDLINE_TEXT_SIZE];
    // "-c" would read as the connect option if no such file existed. The "/x" beside it names
    // nothing and stays option text.
    SplitCommandLine("-c /x", name, options);
    EXPECT_STREQ(name, "-c");
    EXPECT_STREQ(options, "/x");
    // The control case: no file "-e" exists in this directory, so a word of the same shape is an
    // option again.
    SplitCommandLine("-e", name, options);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(options, "-e");

    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(before), 0);
}

// Each text holds one character more than the longest path, so that a name
// too long for the system is seen as such.
TEST(SplitCommandLine, CutsEachTextToItsBuffer) {
    const size_t held = CMDLINE_TEXT_SIZE - 1;
    std::string line = std::string(held + 200, 'n') + " /" + std::string(held + 200, 'e');
    char name[CMDLINE_TEXT_SIZE + 8];
    char options[CMDLINE_TEXT_SIZE + 8];
    std::memset(name, '#', sizeof name);
    std::memset(options, '#', sizeof options);
    SplitCommandLine(line.c_str(), name, options);
    EXPECT_EQ(std::string(name), std::string(held, 'n'));
    EXPECT_EQ(std::string(options), "/" + std::string(held - 1, 'e'));
    // Nothing written past the buffers.
    for (size_t i = CMDLINE_TEXT_SIZE; i < sizeof name; ++i) {
        EXPECT_EQ(name[i], '#');
        EXPECT_EQ(options[i], '#');
    }
}

struct TitleCase {
    const char* nameText;
    // ".txt" is added only when the last component has no dot: "a.b/c" gives "c.txt", but
    // ".profile" stays as it is. The cut to 31 characters comes after that, so 27 characters plus
    // ".txt" just fit, while 28 lose the final "t".
    const char* title;
};

const TitleCase kTitleCases[] = {
    {"data.txt", "data.txt"},
    {"data", "data.txt"},
    {"C:\\work\\data", "data.txt"},
    {"/data/out/notes.txt", "notes.txt"},
    {"sub/notes", "notes.txt"},
    {"dir/", ""},
    {"a.b/c", "c.txt"},
    {"C:\\work\\", ""},
    {"\\", ""},
    {"a.b\\c", "c.txt"},
    {"archive.tar.gz", "archive.tar.gz"},
    {".profile", ".profile"},
    {"0123456789012345678901234567890123456789.txt", "0123456789012345678901234567890"},
    {"0123456789012345678901234567", "0123456789012345678901234567.tx"},
    {"012345678901234567890123456", "012345678901234567890123456.txt"},
};

TEST(SplitFileName, MakesTheDisplayName) {
    for (const TitleCase& c : kTitleCases) {
        SCOPED_TRACE(std::string("name text \"") + c.nameText + "\"");
        char title[32];
        // With the buffer filled beforehand, a call that wrote nothing could not pass for one that
        // made an empty title, as "dir/" requires.
        std::memset(title, '#', sizeof title);
        SplitFileName(c.nameText, title, sizeof title);
        EXPECT_STREQ(title, c.title);
    }
}

// ---- Names and options longer than the buffers --------------------------

// Any path the system takes is the preset whole: a deep one of PATH_MAX - 1
// characters, and one whose last part is as long as a name may be.
TEST_F(CommandLineTest, LongestNameThatFitsIsKept) {
    std::string part(NAME_MAX - 4, 'd');
    std::string deep;
    while (deep.size() + part.size() + 1 < PATH_MAX - 12) {
        deep += part + "/";
    }
    deep += std::string(PATH_MAX - 1 - deep.size() - 4, 'f') + ".txt";
    ASSERT_EQ(deep.size(), (size_t)PATH_MAX - 1);
    struct Case {
        std::string name;
        std::string title;
    };
    const Case cases[] = {
        {deep, deep.substr(deep.rfind('/') + 1)},
        {"sub/" + std::string(NAME_MAX, 'n'), std::string(NAME_MAX, 'n') + ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.name.size()) + " characters");
        TearDown();
        SetUp();
        StartRun(c.name.c_str(), SW_SHOWNORMAL);
        EXPECT_EQ(std::string(App.PresetPath), c.name);
        EXPECT_EQ(std::string(App.PresetTitle), c.title);
        EXPECT_EQ(DrainCommands(), kSend);
    }
}

// A name longer than any path the system takes fails the run as a file that
// cannot be opened, saying so with the name; nothing is connected or sent,
// and a run that is to close when done closes.
TEST_F(CommandLineTest, NameLongerThanAnyPathIsRefusedWithTheReason) {
    for (size_t length : {(size_t)PATH_MAX, (size_t)PATH_MAX + 1, (size_t)PATH_MAX + 600}) {
        for (const char* options : {" /x", " /p1r /x", " /t"}) {
            SCOPED_TRACE("name of " + std::to_string(length) + " characters," + options);
            TearDown();
            SetUp();
            std::string name = "dir/" + std::string(length - 4, 'f');
            frontEnd_.diagnostics.clear();
            StartRun((name + options).c_str(), SW_SHOWNORMAL);
            EXPECT_STREQ(App.PresetPath, "");
            EXPECT_STREQ(App.PresetTitle, "");
            EXPECT_EQ(App.ExitStatus, EXIT_FILE_FAILED);
            ASSERT_EQ(frontEnd_.diagnostics.size(), 1u);
            EXPECT_EQ(frontEnd_.diagnostics[0],
                      "cannot open " + name.substr(0, PATH_MAX) + "...: File name too long");
            bool closes = std::strstr(options, "/x") != nullptr;
            MSG msg;
            EXPECT_EQ(PeekMessage(&msg, 0, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0, closes);
            EXPECT_EQ(DrainCommands(), kNothing);
        }
    }
}

TEST_F(CommandLineTest, LongDisplayNameIsCut) {
    std::string name = "dir\\" + std::string(300, 'g') + ".txt";
    StartRun(name.c_str(), SW_SHOWNORMAL);
    EXPECT_EQ(std::string(App.PresetPath), name);
    EXPECT_EQ(std::string(App.PresetTitle), std::string(sizeof App.PresetTitle - 1, 'g'));
}

TEST_F(CommandLineTest, LongOptionTextIsCutSafely) {
    const size_t held = CMDLINE_TEXT_SIZE - 1;
    struct LongCase {
        std::string cmdLine;
        WORD flags;
        int16_t commId = 1;
    };
    const LongCase cases[] = {
        // The letter past the cut is not seen.
        {"/" + std::string(held - 1, 'e') + "x", TF_ECHO},
        {"/" + std::string(held - 2, 'e') + "x", TF_ECHO | TF_EXITONDONE},
        // P as the last character has no port to take.
        {"/" + std::string(held - 2, 'e') + "p", TF_ECHO},
        // Numbers running to the end of the text, and far too long.
        {"/d" + std::string(held + 300, '9'), 0},
        {"/b" + std::string(held + 300, '7'), 0},
        {"/o" + std::string(held / 2, '1') + "," + std::string(held / 2, ','), 0},
        {"/o1,2,3,4" + std::string(held + 300, ','), 0},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE("option text of " + std::to_string(c.cmdLine.size()) +
                     " characters: " + c.cmdLine.substr(0, 12) + "...");
        TearDown();
        SetUp();
        EXPECT_EQ(StartRun(c.cmdLine.c_str(), SW_SHOWNORMAL), 1);
        EXPECT_EQ(App.TransferFlags, c.flags);
        EXPECT_EQ(App.CommId, c.commId);
        EXPECT_EQ(DrainCommands(), kNothing);
    }
}

}  // namespace
