// The Help menu: the About box and what closes it, the help viewer's
// requests, the path of the viewer's own help file, and the command-line
// summary in the pane.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/frontend/console/console_frontend.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/help_viewer.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/ui/dialog_frontend.h"
#include "ui/help_about.h"

namespace {

const char kCmdLineInfo[] =
    "\r\nOrvane Dorvik\r\n"
    "Version 4.40  May  10, 1999\r\n"
    "Serial line text file transfer\r\n"
    "Syntax:\tTAVRO filename.ext [-p1234rtahesb#]\r\n"
    "\r\nOptions are one or more option characters preceeded by \"/\" or \"-\".\r\n"
    "Options may be placed before and/or after the filename.\r\n\r\n"
    "\tPn\tCommunication port. (Default is 2) *\r\n"
    "\tBn\tBaud Rate. (Default is 9600) *\r\n"
    "\tT\tTransmit.\r\n"
    "\tR\tReceive, Replace.\r\n"
    "\tA\tReceive, Append.\r\n"
    "\tD#\tSets transmit/receive timeout (#) in seconds.\r\n"
    "\tE\tEcho to screen.\r\n"
    "\tS\tLine count in title bar.\r\n"
    "\tX\tExit on transmit or receive completion.\r\n"
    "\tM\tShow maximized.\r\n"
    "\tN\tShow minimized.\r\n"
    "\tC\tConnect. (Transmit or Receive auto connects)\r\n"
    "\tOn n n n\tPosition and size. *\r\n"
    "\tH\tThis help.\r\n\r\n"
    "\t*\tThese items are saved and restored from initialization file.\r\n\r\n"
    "Examples:\r\n"
    "tavro filename.ext /p1r\t(Receive file on comm 1)\r\n"
    "tavro filename.ext    \t(Transmit file on comm 2)\r\n\r\n";

const char kNoDirectoryBox[] =
    "How to Use Windows Help|The Windows directory cannot be found when searching for Windows "
    "Help.|48";

class HelpAboutTest : public DialogTest {
protected:
    // The help request the command made; fails when it made none or more.
    platform::HelpRequest HelpRequestOf(WPARAM command) {
        unsigned before = platform::LastHelpRequest().serial;
        Command(command);
        platform::HelpRequest request = platform::LastHelpRequest();
        EXPECT_EQ(request.serial, before + 1) << "one request to the help viewer";
        return request;
    }

    // Runs How to use Help with `directory` as the Windows directory.
    void HowToUseHelpIn(const std::string& directory) {
        setenv("TAVRO_DIR", directory.c_str(), 1);
        Command(IDM_HOWTOUSEHELP);
        // The settings file must not go there.
        setenv("TAVRO_DIR", dir_.c_str(), 1);
    }
};

TEST_F(HelpAboutTest, AboutBoxShowsTheProgramAndFocusesOk) {
    EXPECT_EQ(Command(IDM_ABOUT), 0);
    ASSERT_EQ(dialogs_.seen.size(), 1u);
    const DialogSeen& seen = dialogs_.seen[0];
    EXPECT_EQ(seen.dialog.text, "About Orvane Dorvik");
    EXPECT_EQ(seen.dialog.owner, App.hWndMain);
    std::vector<std::string> texts;
    for (const platform::WindowView& c : seen.controls) {
        texts.push_back(c.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"TAVROICON", "Orvane Dorvik",
                                               "Version 4.40 - May  10, 1999",
                                               "Serial line text file transfer", "&Ok"}));
    EXPECT_EQ(seen.focusId, IDOK);
    EXPECT_TRUE(MainWindowEnabled());
}

// Whatever command the box receives closes it, with 1.
TEST_F(HelpAboutTest, AnyCommandClosesTheAboutBox) {
    struct Case {
        const char* name;
        DialogFrontEnd::Script script;
    };
    const Case cases[] = {
        {"ok button", DialogFrontEnd::Clicks({IDOK})},
        {"enter", [](HWND d) { PostMessage(d, WM_KEYDOWN, VK_RETURN, 0); }},
        {"escape", [](HWND d) { PostMessage(d, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }},
        {"mnemonic", [](HWND d) { PostMessage(d, WM_CHAR, 'o', 0); }},
        {"any other command", [](HWND d) { PostMessage(d, WM_COMMAND, 999, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.scripts.push_back(c.script);
        EXPECT_EQ(DialogBox(App.hInst, "ABOUTBOX", App.hWndMain, &ABOUTTAVRO), 1);
        dialogs_.scripts.push_back(c.script);
        size_t seen = dialogs_.seen.size();
        Command(IDM_ABOUT);
        EXPECT_EQ(dialogs_.seen.size(), seen + 1);
        EXPECT_TRUE(dialogs_.scripts.empty());
    }
    // The box asks nothing and leaves no message behind for the program.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(msg.hwnd, dialogs_.checkWindow);
    }
}

TEST_F(HelpAboutTest, WithoutAScreenTheAboutBoxEndsAtOnce) {
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    {
        platform::ConsoleFrontEnd console(devNull, devNull, "");
        platform::SetFrontEnd(&console);
        size_t windows = platform::AllWindows().size();
        Command(IDM_ABOUT);
        EXPECT_EQ(DialogBox(App.hInst, "ABOUTBOX", App.hWndMain, &ABOUTTAVRO), 1);
        EXPECT_EQ(platform::AllWindows().size(), windows);
        platform::SetFrontEnd(&dialogs_);
    }
    close(devNull);
    EXPECT_TRUE(dialogs_.seen.empty());
}

// The help files and viewer commands of Contents, Search and Library
// Information; with no help directory the viewer opens with its message
// that it cannot find the file.
TEST_F(HelpAboutTest, HelpCommandsAskTheViewer) {
    struct Case {
        WPARAM command;
        const char* file;
        UINT helpCommand;
        LPARAM data;  // -1: a pointer to the keyword
    };
    const Case cases[] = {
        {IDM_HELPCONTENTS, "tavro.hlp", HELP_INDEX, 114},
        {IDM_HELPSEARCH, "tavro.hlp", HELP_PARTIALKEY, -1},
        {IDM_LIBRARYINFO, "yemb.hlp", HELP_INDEX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dialogs_.diagnostics.clear();
        platform::HelpRequest request = HelpRequestOf(c.command);
        EXPECT_EQ(request.hwnd, App.hWndMain);
        EXPECT_EQ(request.file, c.file);
        EXPECT_EQ(request.command, c.helpCommand);
        if (c.data == -1) {
            EXPECT_NE(request.data, 0);
            EXPECT_EQ(request.keyword, "") << "the search starts with an empty keyword";
        } else {
            EXPECT_EQ(request.data, c.data);
        }
        HWND viewer = platform::HelpViewerWindow();
        ASSERT_NE(viewer, 0);
        std::vector<HWND> children = platform::ChildWindows(viewer);
        ASSERT_EQ(children.size(), 1u);
        platform::HelpTextView view;
        ASSERT_TRUE(platform::ViewHelpText(children[0], &view));
        std::string shown;
        for (const platform::HelpRowView& row : view.rows) {
            shown += row.text + "\n";
        }
        EXPECT_NE(shown.find(std::string("Cannot find the help file \"") + c.file + "\""),
                  std::string::npos)
            << shown;
        WinHelp(App.hWndMain, nullptr, HELP_QUIT, 0);
        EXPECT_EQ(platform::HelpViewerWindow(), 0);
    }
    EXPECT_EQ(PaneText(), "");
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// winhelp.hlp in the Windows directory: one separator before the name, also
// when the directory already ends in one (a root).
TEST_F(HelpAboutTest, HowToUseHelpOpensWinhelpInTheWindowsDirectory) {
    std::string longest(243, 'd');  // with "/winhelp.hlp" fills the 256 bytes
    longest[0] = '/';
    struct Case {
        std::string directory;
        std::string path;
    };
    const Case cases[] = {
        {dir_, dir_ + "/winhelp.hlp"},
        {"/", "/winhelp.hlp"},
        {"/tmp/win\\", "/tmp/win\\winhelp.hlp"},
        {longest, longest + "/winhelp.hlp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        unsigned before = platform::LastHelpRequest().serial;
        HowToUseHelpIn(c.directory);
        platform::HelpRequest request = platform::LastHelpRequest();
        EXPECT_EQ(request.serial, before + 1);
        EXPECT_EQ(request.hwnd, App.hWndMain);
        EXPECT_EQ(request.file, c.path);
        EXPECT_EQ(request.command, HELP_INDEX);
        EXPECT_EQ(request.data, 0);
    }
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// Without a Windows directory, or with one too long to name the file in,
// the message box says so and the viewer is not asked.
TEST_F(HelpAboutTest, HowToUseHelpWithoutAUsableDirectoryShowsTheMessageBox) {
    for (size_t length : {size_t{244}, size_t{254}, size_t{255}, size_t{400}}) {
        SCOPED_TRACE(length);
        std::string directory(length, 'd');
        directory[0] = '/';
        dialogs_.boxes.clear();
        unsigned before = platform::LastHelpRequest().serial;
        HowToUseHelpIn(directory);
        EXPECT_EQ(platform::LastHelpRequest().serial, before);
        EXPECT_EQ(dialogs_.boxes, (std::vector<std::string>{kNoDirectoryBox}));
    }
}

// The summary starts on a fresh line even after an open one, and comes
// whole every time it is asked for.
TEST_F(HelpAboutTest, CommandLineInformationAppendsTheWholeSummaryEachTime) {
    AppendText("an open line");
    EXPECT_EQ(Command(IDM_CMDLINEINFO), 0);
    EXPECT_EQ(PaneText(), std::string("an open line") + kCmdLineInfo);
    Command(IDM_CMDLINEINFO);
    EXPECT_EQ(PaneText(), std::string("an open line") + kCmdLineInfo + kCmdLineInfo);
    EXPECT_TRUE(dialogs_.seen.empty());
}

}  // namespace
