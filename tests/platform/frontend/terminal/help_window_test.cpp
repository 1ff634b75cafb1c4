// The help viewer in the full-screen front-end, drawn into the cell grid and
// driven by the keys and clicks the terminal turns into messages. It shows
// the real manual, docs/tavro.hlp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/frontend/terminal/key_decoder.h"
#include "platform/frontend/terminal/terminal_input.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/winsys/help_viewer.h"
#include "tests/platform/frontend/terminal/decode_keys.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

using namespace terminal_test;

// What a terminal sends for the keys.
const std::string kTab = "\t", kBackTab = "\x1b[Z", kEnter = "\r", kBackspace = "\x7f",
                  kPageDown = "\x1b[6~", kHome = "\x1b[H", kUp = "\x1b[A", kEscape = "\x1b";

// Help is asked for through WinHelp, the queued messages are run, the screen is drawn into the
// grid, and the checks then look for texts and attributes there. Input takes the terminal's own
// path: byte strings go through DecodeKeys to the controller, clicks go to HandleMouse at grid
// cells. The controller works on the layout of the last drawing it was given, so a Pump has to
// come between opening or changing the viewer and the next key or click. The windows, the grid and
// the layout come from TerminalTest; the help directories are shared state that SetUp fills and
// TearDown empties.
class HelpWindowTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        ASSERT_TRUE(dir.ok());
        // The order matters: the temporary directory is searched first, so a test can put a file
        // of its own in front of the real manual, and a name it does not hold is found in docs.
        platform::SetHelpDirectories({dir.path(), std::string(TAVRO_SOURCE_DIR) + "/docs"});
        // Gives the focus a known owner, so tests can check that the viewer takes it away and that
        // closing the viewer hands it back.
        SetFocus(pane);
    }
    void TearDown() override {
        // The list is not part of the fixture and would outlast it; emptied here, it cannot lead a
        // later test into this one's directory.
        platform::SetHelpDirectories({});
        TerminalTest::TearDown();
    }

    // Runs the queued messages, then draws the screen as the user sees it.
    void Pump() {
        MSG msg;
        // Runs until the queue is empty, so messages that a handler posts while this loop runs are
        // handled before the drawing too.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        Render();
        // Clicks are placed by this layout; without the update they would be matched against the
        // picture before the last change.
        controller.SetLayout(layout);
    }
    // Keys as a terminal sends them.
    void Keys(const std::string& bytes) {
        for (const platform::InputEvent& e : terminal_test::DecodeKeys(bytes)) {
            controller.Handle(e);
            // Pumped after each event, not once for the string: in Tab followed by Shift+Tab the
            // second key has to meet the state the first one left. A key that decodes to a key and
            // a char gets a Pump between the two as well.
            Pump();
        }
    }
    void Type(const std::string& text) { Keys(text); }
    void Click(int row, int col) {
        // Press and release both go in before the Pump, so they meet the same layout.
        controller.HandleMouse({row, col, platform::MouseAction::Press});
        controller.HandleMouse({row, col, platform::MouseAction::Release});
        Pump();
    }
    std::string Screen() const { return grid.Text(); }
    bool Shows(const std::string& text) const { return Screen().find(text) != std::string::npos; }
    // The attribute of the cell where the text starts. A text that is not on the screen gives 0,
    // so a check for an attribute bit fails instead of reading outside the grid.
    uint8_t AttrAt(const std::string& text) const {
        auto [r, c] = Find(text);
        return r < 0 ? 0 : grid.At(r, c).attr;
    }

    TempDir dir{"tavro-help-window"};
    platform::TerminalController controller;
};

TEST_F(HelpWindowTest, ContentsOpenInAWindowOfItsOwnOverTheMain) {
    // The contents open whatever number comes with HELP_INDEX: 114 here, 0 in the other tests.
    EXPECT_EQ(WinHelp(main, "tavro.hlp", HELP_INDEX, 114), 1);
    Pump();
    HWND help = platform::HelpViewerWindow();
    ASSERT_NE(help, 0);
    EXPECT_TRUE(Shows("Help: tavro.hlp")) << Screen();
    EXPECT_TRUE(Shows("TAVRO Help Contents")) << Screen();
    EXPECT_TRUE(Shows("Getting started")) << Screen();
    EXPECT_TRUE(Shows("[Contents] [Search] [Back] [Close]")) << Screen();
    EXPECT_TRUE(AttrAt("TAVRO Help Contents") & platform::kAttrBold);
    EXPECT_TRUE(AttrAt("Getting started") & platform::kAttrUnderline) << "a link";
    // The main window still shows around it; the viewer takes the keys.
    EXPECT_TRUE(Shows("Test Main")) << Screen();
    EXPECT_EQ(platform::ActiveWindow(), help);
    EXPECT_NE(GetFocus(), pane);
}

// The viewer has no menu bar of its own: while it is active the menu keys
// open the main window's menus, whose commands reach the main window.
TEST_F(HelpWindowTest, TheMainWindowsMenuKeysWorkWhileTheViewerIsActive) {
    struct Case {
        const char* name;
        std::string keys;
        int title;  // the menu dropped
    };
    // The title counts from zero along the main window's menu bar: F10 and Alt+F both drop the
    // first menu, Alt+O the second.
    const Case cases[] = {
        {"F10", "\x1b[21~", 0},
        {"Alt+F",
         "\x1b"
         "f",
         0},
        {"Alt+O",
         "\x1b"
         "o",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
        Pump();
        HWND help = platform::HelpViewerWindow();
        ASSERT_NE(help, 0);
        ASSERT_EQ(platform::ActiveWindow(), help);
        Keys(c.keys);
        EXPECT_EQ(controller.Menu().window, main);
        EXPECT_EQ(controller.Menu().title, c.title);
        EXPECT_TRUE(controller.Menu().dropped);
        // With a menu open Esc closes the menu alone. Without one it would close the viewer, so
        // the check that the viewer is still active shows which of the two took the key.
        Keys(kEscape);
        EXPECT_EQ(controller.Menu().window, 0);
        EXPECT_EQ(platform::ActiveWindow(), help) << "the viewer keeps the keys";
    }
    // A command chosen there goes to the main window: Alt+F, x is Exit.
    Keys(
        "\x1b"
        "f");
    // Not sent through Keys, whose Pump would dispatch the command before the test could see it.
    // The event is handled directly and the queue is then read by hand.
    for (const platform::InputEvent& e : terminal_test::DecodeKeys("x")) {
        controller.Handle(e);
    }
    MSG msg;
    bool exitPosted = false;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // Keeps an earlier hit while the loop drains the rest of the queue. The whole wParam is
        // compared, so the high word has to be zero, as it is for a command from a menu.
        exitPosted =
            exitPosted || (msg.hwnd == main && msg.message == WM_COMMAND && msg.wParam == 103);
        DispatchMessage(&msg);
    }
    EXPECT_TRUE(exitPosted);
}

TEST_F(HelpWindowTest, TabPicksALinkEnterFollowsItBackspaceComesBack) {
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    Keys(kTab);
    EXPECT_TRUE(AttrAt("Getting started") & platform::kAttrReverse) << "the first link picked";
    Keys(kTab + kBackTab);
    EXPECT_TRUE(AttrAt("Getting started") & platform::kAttrReverse) << "Shift+Tab goes back";
    Keys(kEnter);
    EXPECT_TRUE(Shows("A transfer needs two machines")) << Screen();
    // The new topic's text alone could stand beside the old one; the missing title shows that the
    // contents were replaced.
    EXPECT_FALSE(Shows("TAVRO Help Contents")) << Screen();
    Keys(kBackspace);
    EXPECT_TRUE(Shows("TAVRO Help Contents")) << Screen();
    // Going back restores the picked link along with the topic, so the reader can go on from the
    // same place.
    EXPECT_TRUE(AttrAt("Getting started") & platform::kAttrReverse) << "back where it was";
    // Back with nothing behind stays.
    Keys(kBackspace);
    EXPECT_TRUE(Shows("TAVRO Help Contents")) << Screen();
}

TEST_F(HelpWindowTest, ClickOnALinkAndOnTheButtons) {
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    auto [row, col] = Find("The command line");
    ASSERT_GE(row, 0) << Screen();
    // Two cells into the text, so the link has to answer beyond its first cell.
    Click(row, col + 2);
    EXPECT_TRUE(Shows("tavro [filename] [options]")) << Screen();
    auto back = Find("[Back]");
    ASSERT_GE(back.first, 0);
    // One cell past the bracket, on the first letter of the label.
    Click(back.first, back.second + 1);
    EXPECT_TRUE(Shows("TAVRO Help Contents")) << Screen();
    auto close = Find("[Close]");
    Click(close.first, close.second + 1);
    EXPECT_EQ(platform::HelpViewerWindow(), 0);
    EXPECT_FALSE(Shows("TAVRO Help Contents")) << Screen();
}

TEST_F(HelpWindowTest, ArrowsAndPagesScrollALongTopic) {
    // The key travels as a pointer to its text in the last argument. This one leads straight to a
    // topic, not to the search list.
    WinHelp(main, "tavro.hlp", HELP_PARTIALKEY, reinterpret_cast<LPARAM>("troubleshooting"));
    Pump();
    ASSERT_TRUE(Shows("Troubleshooting by message")) << Screen();
    ASSERT_TRUE(Shows("Error opening communications port")) << Screen();
    // A precondition of the paging check: were the last entry visible from the start, finding it
    // after Page Down would prove nothing.
    ASSERT_FALSE(Shows("Transmit error")) << "the topic is longer than the window";
    Keys(kPageDown + kPageDown + kPageDown);
    EXPECT_TRUE(Shows("Transmit error")) << Screen();
    EXPECT_TRUE(Shows("Troubleshooting by message")) << "the title stays";
    // Back at the top, so that the line measured next is on the screen with room to scroll below
    // it.
    Keys(kHome);
    EXPECT_TRUE(Shows("Error opening communications port")) << Screen();
    // The wheel scrolls three lines at a time, an arrow one.
    auto first = Find("Error setting communication parameters");
    ASSERT_GE(first.first, 0) << Screen();
    controller.HandleMouse({first.first, first.second, platform::MouseAction::WheelDown});
    Pump();
    // Find gives the row on the screen, which shrinks as the topic moves up. A line at row 10 is
    // at row 7 after one turn of the wheel, and the Up key brings it back down to row 8.
    EXPECT_EQ(Find("Error setting communication parameters").first, first.first - 3) << Screen();
    Keys(kUp);
    EXPECT_EQ(Find("Error setting communication parameters").first, first.first - 2) << Screen();
}

TEST_F(HelpWindowTest, SearchListNarrowsAsYouTypeAndEnterOpens) {
    char empty[1] = "";
    EXPECT_EQ(WinHelp(main, "tavro.hlp", HELP_PARTIALKEY, reinterpret_cast<LPARAM>(empty)), 1);
    Pump();
    EXPECT_TRUE(Shows("Search for:")) << Screen();
    EXPECT_TRUE(Shows("ACK - The line protocol, for writing a peer")) << Screen();
    Type("dialo");
    // "dialout" (permissions) and "dialog" (the Settings dialog) remain.
    EXPECT_TRUE(Shows("dialout - Permissions and locking")) << Screen();
    EXPECT_TRUE(Shows("dialog - The Communications Settings dialog")) << Screen();
    EXPECT_FALSE(Shows("ACK")) << Screen();
    // The field now holds "dialou", which is part of "dialout" but not of "dialog".
    Type("u");
    EXPECT_TRUE(Shows("dialout - Permissions and locking")) << Screen();
    EXPECT_FALSE(Shows("dialog - ")) << "narrowed to one topic";
    // The entry that remains is already chosen, so Enter opens it below without an arrow key
    // first.
    EXPECT_TRUE(AttrAt("dialout - Permissions") & platform::kAttrReverse) << "chosen";
    // In the search Backspace edits the text and the list widens again; in a topic the same key
    // goes back.
    Keys(kBackspace);
    EXPECT_TRUE(Shows("dialog - The Communications Settings dialog")) << Screen();
    Type("u");
    Keys(kEnter);
    EXPECT_TRUE(Shows("Serial devices belong to the group \"dialout\"")) << Screen();
    // Esc closes the viewer and gives the keys back.
    Keys(kEscape);
    EXPECT_EQ(platform::HelpViewerWindow(), 0);
    EXPECT_EQ(GetFocus(), pane);
}

TEST_F(HelpWindowTest, EscapeInTheSearchReturnsToTheTopicItCameFrom) {
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    // In a topic the letter s opens the search; once the search is open, letters go into its
    // field.
    Type("s");
    EXPECT_TRUE(Shows("Search for:")) << Screen();
    Type("zzz");
    // The message quotes the field, so it also shows that the s which opened the search was not
    // typed into it.
    EXPECT_TRUE(Shows("No entry contains \"zzz\".")) << Screen();
    // Esc leaves only the search here; pressed in a topic it closes the viewer.
    Keys(kEscape);
    EXPECT_TRUE(Shows("TAVRO Help Contents")) << Screen();
    EXPECT_NE(platform::HelpViewerWindow(), 0);
}

TEST_F(HelpWindowTest, QuitClosesTheViewerAndItsOwnerClosingDoesToo) {
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    ASSERT_NE(platform::HelpViewerWindow(), 0);
    // Quitting needs no file name, and it reports success even when no viewer is open, as the
    // repeated call below checks.
    EXPECT_EQ(WinHelp(main, nullptr, HELP_QUIT, 0), 1);
    Pump();
    EXPECT_EQ(platform::HelpViewerWindow(), 0);
    EXPECT_FALSE(Shows("TAVRO Help Contents")) << Screen();
    EXPECT_EQ(GetFocus(), pane);
    EXPECT_EQ(WinHelp(main, nullptr, HELP_QUIT, 0), 1) << "quitting a closed viewer";

    WinHelp(main, "yemb.hlp", HELP_INDEX, 0);
    Pump();
    EXPECT_TRUE(Shows("Applications Library Information")) << Screen();
    // No Pump follows: the viewer has to be gone by the time DestroyWindow on its owner returns,
    // not after some later message.
    DestroyWindow(main);
    EXPECT_EQ(platform::HelpViewerWindow(), 0);
}

TEST_F(HelpWindowTest, ALaterRequestUsesTheSameWindow) {
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    HWND first = platform::HelpViewerWindow();
    WinHelp(main, "winhelp.hlp", HELP_INDEX, 0);
    Pump();
    // The second file replaces the text and the caption but keeps the window handle.
    EXPECT_EQ(platform::HelpViewerWindow(), first);
    EXPECT_TRUE(Shows("How to Use Help")) << Screen();
    EXPECT_TRUE(Shows("Help: winhelp.hlp")) << Screen();
}

TEST_F(HelpWindowTest, MissingAndUnreadableFilesGetTheViewersMessage) {
    // The call reports failure, yet the viewer still opens, because its window is where the
    // message is shown.
    EXPECT_EQ(WinHelp(main, "nothere.hlp", HELP_INDEX, 0), 0);
    Pump();
    ASSERT_NE(platform::HelpViewerWindow(), 0);
    EXPECT_TRUE(Shows("Cannot find the help file \"nothere.hlp\"")) << Screen();
    EXPECT_TRUE(Shows(dir.path())) << "names where it looked\n" << Screen();
    Keys(kEscape);
    EXPECT_EQ(platform::HelpViewerWindow(), 0);

    // A directory in the way of the file, and a damaged file.
    std::filesystem::create_directory(dir / "tavro.hlp");
    // The first directory that has an entry of this name decides: the readable manual in docs is
    // not taken in its place, and the user sees the error.
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    EXPECT_TRUE(Shows("Cannot read the help file")) << Screen();
    EXPECT_TRUE(Shows("Is a directory")) << Screen();
    WriteWholeFile(dir / "yemb.hlp", "@topic a A\n{broken|nowhere}\n");
    WinHelp(main, "yemb.hlp", HELP_INDEX, 0);
    Pump();
    EXPECT_TRUE(Shows("line 2: a link to \"nowhere\", which no topic has")) << Screen();
}

TEST_F(HelpWindowTest, AFileInTheSettingsDirectoryComesFirst) {
    // The topic called contents is the one HELP_INDEX opens; the rest of its line is the title
    // shown.
    WriteWholeFile(dir / "tavro.hlp", "@topic contents Site Manual\nLocal notes.\n");
    WinHelp(main, "tavro.hlp", HELP_INDEX, 0);
    Pump();
    EXPECT_TRUE(Shows("Site Manual")) << Screen();
    EXPECT_FALSE(Shows("TAVRO Help Contents")) << Screen();
}

}  // namespace
