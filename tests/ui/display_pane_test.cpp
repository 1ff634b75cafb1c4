// The display pane on the platform's edit control: appends, typed
// characters, the full pane, the font and the size.
#include <cstring>

#include "platform/testing/platform_testing.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Every test starts with the windows shown. The helpers send straight to the pane, so their effect
// is there when they return and can be checked on the next line.
class DisplayPaneTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ShowWindows();
    }

    void Type(WPARAM ch) { SendMessage(App.hWndEdit, WM_CHAR, ch, 1); }

    // The start goes in the low word and the end in the high word, so each must fit 16 bits. Equal
    // ends just place the caret.
    void Select(int start, int end) {
        SendMessage(App.hWndEdit, EM_SETSEL, 0, MAKELPARAM(start, end));
    }

    // Whether the pane holds `text` with the caret at `caret` and nothing
    // selected.
    ::testing::AssertionResult PaneIs(const std::string& text, int caret) const {
        // Text and selection are read once, so a failure message shows the very values that were
        // compared.
        std::string now = PaneText();
        std::pair<int, int> selection = Selection();
        if (now == text && selection == std::make_pair(caret, caret)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the pane holds \"" << now << "\" selecting " << selection.first << " to "
               << selection.second << ", not \"" << text << "\" with the caret at " << caret;
    }
};

TEST_F(DisplayPaneTest, CreationValues) {
    EXPECT_TRUE(IsWindow(App.hWndEdit));
    EXPECT_EQ(GetParent(App.hWndEdit), App.hWndMain);
    EXPECT_EQ(GetWindowLong(App.hWndEdit, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&MYEDITWNDPROC));
    EXPECT_NE(App.lpfnOldEditProc, nullptr);
    EXPECT_EQ(PaneText(), "");
}

TEST_F(DisplayPaneTest, AppendsExactlyAtTheEnd) {
    AppendText("");
    EXPECT_TRUE(PaneIs("", 0));

    AppendText("first");
    AppendText(" and more\r\n");
    AppendText("");
    // CR and LF count as one character each: 5 for the first text and 11 for the second make 16.
    EXPECT_TRUE(PaneIs("first and more\r\n", 16));

    // An empty append moves the caret to the end and changes nothing else.
    Select(2, 2);
    AppendText("");
    EXPECT_TRUE(PaneIs("first and more\r\n", 16));
    // The front-end was told of each character once; the three empty appends left no trace in its
    // record.
    EXPECT_EQ(frontEnd_.appended, "first and more\r\n");
}

TEST_F(DisplayPaneTest, TypedCharactersAreDroppedAndTheCaretGoesToTheEnd) {
    AppendText("log line\r\n");
    const struct {
        const char* name;
        WPARAM ch;
    } keys[] = {{"printable", 'x'}, {"Backspace", 0x08}, {"Enter", 0x0D}, {"Tab", 0x09}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        // The caret is put back to 3 for each key. Otherwise it would already stand at 10 from the
        // key before, and the check could not tell that this key moved it.
        Select(3, 3);
        Type(key.ch);
        EXPECT_TRUE(PaneIs("log line\r\n", 10));
    }
    // Posted keys take the same way through the loop's dispatch.
    Select(0, 0);
    PostMessage(App.hWndEdit, WM_CHAR, 'y', 1);
    // PostMessage only queues the key, so the queue has to be run before the pane is looked at.
    DispatchQueued();
    EXPECT_TRUE(PaneIs("log line\r\n", 10));
}

TEST_F(DisplayPaneTest, TypingKeepsTheViewAndAnAppendShowsTheEnd) {
    for (int i = 0; i < 100; ++i) {
        AppendText("a line of the log\r\n");
    }
    auto firstLine = [] {
        platform::EditView view;
        platform::ViewEdit(App.hWndEdit, &view);
        return view.firstLine;
    };
    EXPECT_GT(firstLine(), 0u) << "the append scrolls the end into view";

    // Scrolling up 1000 lines in a text of 100 is certain to reach the top. The checks after it
    // mean something only from there, hence the ASSERT.
    platform::EditScroll(App.hWndEdit, -1000, 0);
    ASSERT_EQ(firstLine(), 0u);
    Type('x');
    EXPECT_EQ(firstLine(), 0u) << "the caret moved without scrolling";
    // A line is 17 characters plus CR and LF, so the caret must be at 1900, the end of the text,
    // although the view still shows the top.
    EXPECT_EQ(Selection().second, 100 * 19);

    AppendText("end\r\n");
    EXPECT_GT(firstLine(), 0u);
}

// An edit control normally replaces its selection with what is typed or inserted. Here "Hello" (0
// to 5) must survive the append, giving 11 + 1 = 12 characters, and "world" (6 to 11) must survive
// the typed z.
TEST_F(DisplayPaneTest, UserSelectionIsGivenUpNotDeleted) {
    AppendText("Hello world");
    Select(0, 5);
    AppendText("!");
    EXPECT_TRUE(PaneIs("Hello world!", 12));

    Select(6, 11);
    Type('z');
    EXPECT_TRUE(PaneIs("Hello world!", 12));
}

TEST_F(DisplayPaneTest, FullPaneIsEmptiedCompletelyFromInsideTheNotification) {
    // Older lines until one no longer fits; the pane reports it from inside
    // the append and the main window empties it there.
    std::string line;
    std::string expected;
    bool emptied = false;
    // Each line is 46 characters with CR and LF, so the rounds offer 92,000 at most; the bound
    // ends the loop if the pane never empties.
    for (int i = 0; i < 2000 && !emptied; ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "older line %04d of the log, padded out a bit\r\n", i);
        line = buffer;
        std::string before = PaneText();
        AppendText(line.c_str());
        std::string after = PaneText();
        // An append that fits can only lengthen the text, so a shorter one is the sign of
        // emptying. Every other round must add exactly its line, which rules out older lines being
        // dropped bit by bit.
        if (after.size() < before.size()) {
            emptied = true;
        } else {
            ASSERT_EQ(after, before + line);
        }
    }
    ASSERT_TRUE(emptied) << "the pane never reported itself full";
    // Nothing older survives; whether the line that found the pane full is
    // shown is up to the control.
    std::string now = PaneText();
    EXPECT_TRUE(now.empty() || now == line) << now.substr(0, 80);

    // The pane must take text again after being emptied. `now` is the base because it may be empty
    // or hold the last line.
    AppendText("newest\r\n");
    EXPECT_EQ(PaneText(), now + "newest\r\n");
}

TEST_F(DisplayPaneTest, OnlyTheFullNotificationsEmptyThePane) {
    const struct {
        const char* name;
        WORD code;
        bool empties;
    } cases[] = {
        {"EN_ERRSPACE", EN_ERRSPACE, true},  {"EN_MAXTEXT", EN_MAXTEXT, true},
        {"EN_CHANGE", EN_CHANGE, false},     {"EN_UPDATE", EN_UPDATE, false},
        {"EN_SETFOCUS", EN_SETFOCUS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppendText("some text\r\n");
        // Text piles up over the cases that empty nothing: 11 characters before EN_CHANGE, 22
        // before EN_UPDATE, 33 before EN_SETFOCUS. So each case compares with its own start.
        std::string before = PaneText();
        // The low word of lParam carries the pane's handle and the high word the notification
        // code, as a 16-bit WM_COMMAND does.
        Command(IDC_DISPLAY, MAKELPARAM(App.hWndEdit, c.code));
        EXPECT_EQ(PaneText(), c.empties ? "" : before);
    }
}

// Fields other than height and face stay zero; snprintf cuts a face name that is too long and
// still terminates it.
LOGFONT Font(const char* face, int16_t height) {
    LOGFONT font = {};
    font.lfHeight = height;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face);
    return font;
}

TEST_F(DisplayPaneTest, FontDialogStartsFromNothingThenFromTheLastChoice) {
    frontEnd_.fontAnswers = {Font("Fixed", 16), Font("Terminus", 20)};
    Command(IDM_FONT);
    Command(IDM_FONT);

    ASSERT_EQ(frontEnd_.fontRecords.size(), 2u);
    const CHOOSEFONT& cf = frontEnd_.fontRecords[0];
    EXPECT_EQ(cf.lStructSize, static_cast<DWORD>(CHOOSEFONT_SIZE));
    EXPECT_EQ(cf.hwndOwner, App.hWndEdit);
    EXPECT_EQ(cf.lpLogFont, &App.PaneLogFont);
    EXPECT_EQ(cf.Flags, static_cast<DWORD>(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT));
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE);
    EXPECT_EQ(cf.nSizeMin, 0);
    EXPECT_EQ(cf.nSizeMax, 0);
    EXPECT_EQ(cf.rgbColors, 0u);
    EXPECT_EQ(cf.lpfnHook, nullptr);

    // The starting values are compared through fontStarts because lpLogFont points at
    // App.PaneLogFont itself, which holds the second answer by now. The first dialog began all
    // zero, the second with the first answer.
    LOGFONT zero = {};
    EXPECT_EQ(std::memcmp(&frontEnd_.fontStarts[0], &zero, sizeof zero), 0);
    EXPECT_STREQ(frontEnd_.fontStarts[1].lfFaceName, "Fixed");
    EXPECT_EQ(frontEnd_.fontStarts[1].lfHeight, 16);
    EXPECT_STREQ(App.PaneLogFont.lfFaceName, "Terminus");
}

TEST_F(DisplayPaneTest, CancelKeepsTheFontAndOnlyTheLatestFontLives) {
    EXPECT_EQ(App.hPaneFont, 0);
    frontEnd_.fontAnswers = {Font("Fixed", 16), std::nullopt, Font("Terminus", 20)};

    Command(IDM_FONT);
    // Kept so that the cancelled dialog can be shown to leave the very same handle in place, in
    // App and in the pane.
    HFONT first = App.hPaneFont;
    ASSERT_NE(first, 0);
    EXPECT_EQ(static_cast<HFONT>(SendMessage(App.hWndEdit, WM_GETFONT, 0, 0)), first);
    EXPECT_EQ(platform::LiveFontCount(), 1);

    Command(IDM_FONT);  // cancelled
    EXPECT_EQ(App.hPaneFont, first);
    EXPECT_EQ(static_cast<HFONT>(SendMessage(App.hWndEdit, WM_GETFONT, 0, 0)), first);
    EXPECT_STREQ(App.PaneLogFont.lfFaceName, "Fixed");
    EXPECT_EQ(platform::LiveFontCount(), 1);

    Command(IDM_FONT);
    ASSERT_NE(App.hPaneFont, 0);
    EXPECT_EQ(static_cast<HFONT>(SendMessage(App.hWndEdit, WM_GETFONT, 0, 0)), App.hPaneFont);
    // A count of 2 here would mean the earlier font was still alive after its replacement.
    EXPECT_EQ(platform::LiveFontCount(), 1);
    // The cancelled dialog counts too: it was shown, but gave no font.
    EXPECT_EQ(frontEnd_.fontRecords.size(), 3u);
}

// Sizes are compared, not positions. The lambda names its step, so a failure tells which change of
// the window left the pane behind.
TEST_F(DisplayPaneTest, PaneCoversTheClientAreaThroughResizes) {
    auto expectCovered = [](const char* step) {
        SCOPED_TRACE(step);
        RECT client, pane;
        GetClientRect(App.hWndMain, &client);
        GetClientRect(App.hWndEdit, &pane);
        EXPECT_EQ(pane.right - pane.left, client.right - client.left);
        EXPECT_EQ(pane.bottom - pane.top, client.bottom - client.top);
    };
    auto clientWidth = [](HWND hwnd) {
        RECT client;
        GetClientRect(hwnd, &client);
        return client.right - client.left;
    };
    expectCovered("start");
    int start = clientWidth(App.hWndMain);
    // Rules out a window of almost no width, where equal sizes would prove little.
    EXPECT_GT(start, 100);

    MoveWindow(App.hWndMain, 8, 16, 320, 240, 1);
    expectCovered("resized");
    int small = clientWidth(App.hWndEdit);
    // Shows that the pane really shrank, and did not just match a window that ignored the move.
    EXPECT_LT(small, start);

    ShowWindow(App.hWndMain, SW_MINIMIZE);
    expectCovered("minimised");
    ShowWindow(App.hWndMain, SW_RESTORE);
    expectCovered("restored");
    // Restoring must bring back the width from before minimising, not the one the window started
    // with.
    EXPECT_EQ(clientWidth(App.hWndEdit), small);

    ShowWindow(App.hWndMain, SW_MAXIMIZE);
    expectCovered("maximised");
}

}  // namespace
