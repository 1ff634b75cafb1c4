// The "EDIT" control: selection and caret, appending as the display pane
// does, typing and keys, scrolling, fonts, and the capacity with its
// EN_MAXTEXT notification answered from inside the insertion.
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/api/window_api.h"
#include "tests/platform/winsys/window_test_support.h"

namespace {

// Drives a multiline EDIT child with window messages and checks its text, selection, caret and
// scroll position through EM_GETSEL and a view of its state. The front-end's event list shows
// which text changes were reported, and the message log shows what the parent window was told. The
// capacity tests install g_hook to answer EN_MAXTEXT from inside the insertion, where it may empty
// or even destroy the control. The last tests cover a subclassed control and a read-only one.
constexpr LPARAM kAtEnd = 0xFA00FA00;      // start = end = 64000
// The low word is the start and the high word the end, as MAKELPARAM(start, end) packs them. Both
// constants rely on positions past the end being clamped to the length of the text.
constexpr LPARAM kSelectAll = 0xFA000000;  // start 0, end 64000
// The control's ID, passed in the menu argument as usual for a child window; it comes back as
// wParam of WM_COMMAND.
constexpr int16_t kId = 121;

class EditTest : public TopLevelTest {
protected:
    HWND edit = 0;

    // The base runs first because the control needs main as its parent. With cells of 8 by 16
    // pixels, 100 / 8 gives 12 whole columns and 50 / 16 gives 3 whole lines.
    void SetUp() override {
        TopLevelTest::SetUp();
        // 100 x 50 pixels: 3 lines of 12 columns.
        edit = CreateWindow("EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                            0, 0, 100, 50, main, static_cast<HMENU>(kId), 0, nullptr);
        ASSERT_NE(edit, 0);
    }

    // The first message moves the caret to the end, and its wParam of 1 keeps the view from
    // scrolling. The selection is then empty, so the second message inserts and replaces nothing.
    void Append(const char* text) {
        SendMessage(edit, EM_SETSEL, 1, kAtEnd);
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    }
    // Reads the view and not WM_GETTEXT, so no buffer size can cut the text.
    std::string Text() {
        platform::EditView v;
        EXPECT_TRUE(platform::ViewEdit(edit, &v));
        return v.text.bytes();
    }
    platform::EditView View() {
        platform::EditView v;
        EXPECT_TRUE(platform::ViewEdit(edit, &v));
        return v;
    }
    // The two words are the ordered ends of the selection. They do not tell at which end the caret
    // stands; View().caret does.
    std::pair<int, int> Sel() {
        LRESULT r = SendMessage(edit, EM_GETSEL, 0, 0);
        return {LOWORD(r), HIWORD(r)};
    }
    // Shift and Control travel as flags in lParam, so no keyboard state has to be set up.
    void Key(WPARAM vk, LPARAM mods = 0) { SendMessage(edit, WM_KEYDOWN, vk, mods); }
    // The cast keeps a byte above 0x7F from being sign-extended into a huge WPARAM.
    void Type(const std::string& chars) {
        for (char c : chars) {
            SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
        }
    }
    // The notification code is in the high word of lParam and the control's handle in the low
    // word. Win32 packs WM_COMMAND differently, with the code in wParam.
    std::vector<LoggedMessage> Notifications(WORD code) {
        std::vector<LoggedMessage> out;
        for (const LoggedMessage& m : Logged(WM_COMMAND)) {
            if (m.hwnd == main && HIWORD(m.lParam) == code) {
                out.push_back(m);
            }
        }
        return out;
    }
};

TEST_F(EditTest, SetSelClampsPastTheEnd) {
    SetWindowText(edit, "hello");
    struct Case {
        LPARAM lParam;
        std::pair<int, int> sel;
        size_t caret;
    };
    // The text is 5 long, so 64000 and 0xFFFF both clamp to 5. The last row gives its ends in
    // reverse: the selection reads 0 to 5, but the caret is at 0.
    const Case cases[] = {
        {kAtEnd, {5, 5}, 5},
        {kSelectAll, {0, 5}, 5},
        {MAKELPARAM(1, 3), {1, 3}, 3},
        {MAKELPARAM(4, 2), {2, 4}, 2},  // the caret is at the end given
        {MAKELPARAM(0xFFFF, 0), {0, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lParam);
        SendMessage(edit, EM_SETSEL, 0, c.lParam);
        EXPECT_EQ(Sel(), c.sel);
        EXPECT_EQ(View().caret, c.caret);
    }
}

TEST_F(EditTest, SetSelWithNoScrollKeepsTheView) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    SetWindowText(edit, text.c_str());
    // Ten lines that each end in CR LF leave an empty eleventh line after the last break.
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 11);
    SendMessage(edit, EM_SETSEL, 1, kAtEnd);
    // The caret is now at the end, out of sight, because a wParam of 1 asked for no scrolling.
    EXPECT_EQ(View().firstLine, 0u);
    EXPECT_EQ(Sel(), std::make_pair(static_cast<int>(text.size()), static_cast<int>(text.size())));
    SendMessage(edit, EM_SETSEL, 0, kAtEnd);
    EXPECT_EQ(View().firstLine, 8u);  // the last of 11 lines shows at the bottom of 3
    SendMessage(edit, EM_SETSEL, 1, 0);
    EXPECT_EQ(View().firstLine, 8u);
    SendMessage(edit, EM_SETSEL, 0, 0);
    EXPECT_EQ(View().firstLine, 0u);
}

TEST_F(EditTest, AppendingAsThePaneDoes) {
    Append("\r\n --- Communications port opened. ---\r\n\r\n");
    Append("abc");
    Append("def");  // the open line continues
    EXPECT_EQ(Text(), "\r\n --- Communications port opened. ---\r\n\r\nabcdef");
    platform::EditView v = View();
    EXPECT_EQ(v.caret, v.text.size());
    EXPECT_EQ(v.anchor, v.text.size());
    EXPECT_EQ(v.text.LineCount(), 4u);
    EXPECT_EQ(v.firstLine, 1u);  // scrolled so the caret's line is the last shown
    // 45 is where "def" went in: 2 for the first CR LF, 36 for the message, 4 for two more line
    // ends and 3 for "abc".
    EXPECT_EQ(fe.events.back(), "insert 45 def end");
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 48);
}

TEST_F(EditTest, AnEmptyAppendMovesOnlyTheCaret) {
    SetWindowText(edit, "some text");
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 4));  // a user's selection
    fe.events.clear();
    Append("");
    EXPECT_EQ(Text(), "some text");
    EXPECT_EQ(Sel(), std::make_pair(9, 9));
    // Nothing was removed or inserted, so the front-end must not hear of a text change.
    EXPECT_TRUE(fe.events.empty());
}

TEST_F(EditTest, AppendGivesUpASelectionWithoutDeletingIt) {
    SetWindowText(edit, "keep all of this");
    // This selects "all". Append's first message collapses the selection before its second could
    // replace the word.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(5, 8));
    Append("!");
    EXPECT_EQ(Text(), "keep all of this!");
}

TEST_F(EditTest, ReplaceSelReplacesAndReports) {
    SetWindowText(edit, "hello world");
    fe.events.clear();
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 5));
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("bye"));
    EXPECT_EQ(Text(), "bye world");
    EXPECT_EQ(Sel(), std::make_pair(3, 3));
    // A replacement is reported as a removal, with position and count, and then an insertion at
    // the same place, in that order.
    EXPECT_EQ(fe.events, (std::vector<std::string>{"remove 0 5", "insert 0 bye"}));
    SendMessage(edit, EM_REPLACESEL, 0, 0);  // no text: nothing happens
    EXPECT_EQ(Text(), "bye world");
}

TEST_F(EditTest, TypingAndEditingKeys) {
    Type("ab");
    // A typed CR is stored as CR LF, which is why the caret is at 4 after it and Backspace later
    // takes two bytes.
    Type("\r");
    Type("c\td");
    EXPECT_EQ(Text(), "ab\r\nc\td");
    Type("\b");
    EXPECT_EQ(Text(), "ab\r\nc\t");
    Key(VK_HOME);
    Type("\b");  // CR LF goes as one
    EXPECT_EQ(Text(), "abc\t");
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "ab\t");
    Type(std::string(1, '\x01'));  // other control characters are ignored
    EXPECT_EQ(Text(), "ab\t");
    // A typed character replaces the selection, here the whole text.
    SendMessage(edit, EM_SETSEL, 0, kSelectAll);
    Type("x");
    EXPECT_EQ(Text(), "x");
}

// In a name like "café €.txt" the editing keys take and pass whole
// characters: no key leaves half a UTF-8 sequence in the text or the caret.
TEST_F(EditTest, EditingKeysTakeWholeUtf8Characters) {
    const std::string name = "caf\xC3\xA9 \xE2\x82\xAC.txt";  // é at 3, € at 6
    struct Case {
        const char* name;
        size_t caret;
        WPARAM key;  // VK_BACK is typed as the character \b
        std::string text;
        int caretAfter;
    };
    // Carets are byte offsets. é fills bytes 3 and 4 and € bytes 6 to 8, so a caret right after
    // them is at 5 or 9, and Left from 9 goes back three bytes to 6.
    const Case cases[] = {
        {"Backspace after é", 5, VK_BACK, "caf \xE2\x82\xAC.txt", 3},
        {"Backspace after €", 9, VK_BACK, "caf\xC3\xA9 .txt", 6},
        {"Delete before é", 3, VK_DELETE, "caf \xE2\x82\xAC.txt", 3},
        {"Delete before €", 6, VK_DELETE, "caf\xC3\xA9 .txt", 6},
        {"Left over €", 9, VK_LEFT, name, 6},
        {"Right over é", 3, VK_RIGHT, name, 5},
        {"Left over é", 5, VK_LEFT, name, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowText(edit, name.c_str());
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(c.caret, c.caret));
        if (c.key == VK_BACK) {
            Type("\b");
        } else {
            Key(c.key);
        }
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Sel(), std::make_pair(c.caretAfter, c.caretAfter));
    }
}

TEST_F(EditTest, CaretKeysAndShiftSelection) {
    // The lines start at 0, 7 and 20 and end at 5, 18 and 25; the positions below follow from
    // these.
    SetWindowText(edit, "first\r\nsecond line\r\nthird");
    SendMessage(edit, EM_SETSEL, 0, 0);
    Key(VK_END);
    EXPECT_EQ(Sel(), std::make_pair(5, 5));
    Key(VK_RIGHT);
    EXPECT_EQ(Sel(), std::make_pair(7, 7));  // over CR LF at once
    Key(VK_END, platform::kKeyShift);
    EXPECT_EQ(Sel(), std::make_pair(7, 18));
    Key(VK_LEFT);  // collapses to the start of the selection
    EXPECT_EQ(Sel(), std::make_pair(7, 7));
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(20, 20));
    Key(VK_RIGHT, platform::kKeyShift);
    Key(VK_RIGHT, platform::kKeyShift);
    EXPECT_EQ(Sel(), std::make_pair(20, 22));
    Key(VK_UP);
    EXPECT_EQ(Sel(), std::make_pair(9, 9));  // column 2 of the line above
    // Up goes from 9 to 2 and End to 5. The two Downs keep column 5, through 7 + 5 = 12 to 20 + 5
    // = 25.
    Key(VK_UP);
    Key(VK_END);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(25, 25));  // column 5 clamps to the short last line
    Key(VK_HOME, platform::kKeyControl);
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    Key(VK_END, platform::kKeyControl | platform::kKeyShift);
    EXPECT_EQ(Sel(), std::make_pair(0, 25));
}

TEST_F(EditTest, PageKeysMoveByTheVisibleLines) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += 'l';
        text += std::to_string(i);
        text += "\r\n";
    }
    SetWindowText(edit, text.c_str());
    SendMessage(edit, EM_SETSEL, 0, 0);
    Key(VK_NEXT);
    platform::EditView v = View();
    // A page is the 3 visible lines, and the caret and the view both move by it.
    EXPECT_EQ(v.caret, v.text.LineStart(3));
    EXPECT_EQ(v.firstLine, 3u);
    Key(VK_PRIOR);
    v = View();
    EXPECT_EQ(v.caret, 0u);
    EXPECT_EQ(v.firstLine, 0u);
}

TEST_F(EditTest, HorizontalScrollFollowsTheCaret) {
    Append("0123456789abcdefghij");  // 20 columns, 12 visible
    // The caret is at column 20, after the last character, and needs a column of its own: 20 - 12
    // + 1 is 9.
    EXPECT_EQ(View().firstColumn, 9u);
    Key(VK_HOME);
    EXPECT_EQ(View().firstColumn, 0u);
    platform::EditScroll(edit, 0, 4);
    EXPECT_EQ(View().firstColumn, 4u);
    platform::EditScroll(edit, -5, -10);
    EXPECT_EQ(View().firstColumn, 0u);
    EXPECT_EQ(View().firstLine, 0u);
}

TEST_F(EditTest, MouseClickPlacesTheCaret) {
    SetWindowText(edit, "abc\r\ndefgh");
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8 * 2 + 3, 16 + 2));
    EXPECT_EQ(Sel(), std::make_pair(7, 7));
    EXPECT_EQ(GetFocus(), edit);
    // A move with the button held extends the selection from the place of the click, 7, back to 0.
    SendMessage(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, 0));
    EXPECT_EQ(Sel(), std::make_pair(0, 7));
}

TEST_F(EditTest, FontIsKeptAndRedrawRequested) {
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), 0);
    fe.changed.clear();
    SendMessage(edit, WM_SETFONT, 7, 1);
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), 7);
    EXPECT_EQ(View().font, 7);
    EXPECT_EQ(fe.changed, std::vector<HWND>{edit});
    fe.changed.clear();
    // Handle 0 goes back to no font. lParam is 0 this time, so no redraw is requested.
    SendMessage(edit, WM_SETFONT, 0, 0);
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), 0);
    EXPECT_TRUE(fe.changed.empty());
}

TEST_F(EditTest, GetTextAndSetText) {
    SetWindowText(edit, "abcdef");
    char buf[4];
    // Four bytes hold three characters and the terminator; the result counts the characters
    // copied.
    EXPECT_EQ(GetWindowText(edit, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(fe.titles.empty());  // a control's text is no title
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
}

TEST_F(EditTest, DefaultCapacity) {
    EXPECT_EQ(View().capacity, platform::kEditDefaultCapacity);
    std::string block(platform::kEditDefaultCapacity - 1, 'a');
    Append(block.c_str());
    Append("b");  // exactly full
    EXPECT_EQ(Text().size(), platform::kEditDefaultCapacity);
    EXPECT_TRUE(Notifications(EN_MAXTEXT).empty());
    // One character over the limit: the parent is told once, and as it makes no room the text
    // stays as it was.
    Append("c");
    ASSERT_EQ(Notifications(EN_MAXTEXT).size(), 1u);
    EXPECT_EQ(Text().size(), platform::kEditDefaultCapacity);
    EXPECT_EQ(Text().back(), 'b');
}

TEST_F(EditTest, FullPaneIsEmptiedFromInsideTheNotification) {
    SendMessage(edit, EM_LIMITTEXT, 20, 0);
    bool nestedAppendSeen = false;
    // The parent sends messages to the control while its EM_REPLACESEL is still running. The
    // pending insertion must therefore go by the text and caret as they are after the
    // notification, not by values read before it.
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (hwnd == main && msg == WM_COMMAND && wParam == kId &&
            (HIWORD(lParam) == EN_MAXTEXT || HIWORD(lParam) == EN_ERRSPACE)) {
            EXPECT_EQ(LOWORD(lParam), edit);
            // The control is unchanged while its parent hears of it.
            nestedAppendSeen = Text() == "0123456789012345";
            SendMessage(edit, EM_SETSEL, 1, kSelectAll);
            SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    Append("0123456789012345");
    fe.events.clear();
    // 16 + 11 is 27, over the limit of 20, so the parent is notified. Once it has emptied the
    // control the 11 characters fit, at position 0.
    Append("newest line");
    EXPECT_TRUE(nestedAppendSeen);
    ASSERT_EQ(Notifications(EN_MAXTEXT).size(), 1u);
    EXPECT_EQ(Text(), "newest line");
    EXPECT_EQ(Sel(), std::make_pair(11, 11));
    EXPECT_EQ(fe.events, (std::vector<std::string>{"remove 0 16", "insert 0 newest line end"}));
    EXPECT_EQ(View().firstLine, 0u);
}

TEST_F(EditTest, TextThatNeverFitsIsNotInserted) {
    SendMessage(edit, EM_LIMITTEXT, 10, 0);
    int notified = 0;
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_COMMAND && HIWORD(lParam) == EN_MAXTEXT) {
            ++notified;
            SendMessage(edit, EM_SETSEL, 1, kSelectAll);
            SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    Append("12345");
    Append("this is far too long");
    // The 20 characters exceed the limit of 10 even in an empty control. The parent is told once,
    // not in a loop, and the text it cleared stays cleared.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Text(), "");
    // Without a parent that makes room, nothing changes at all.
    g_hook = nullptr;
    Append("12345678");
    // 8 + 3 is 11, one too many. The string is refused whole and not cut to the two characters
    // that would fit.
    Append("abc");
    EXPECT_EQ(Text(), "12345678");
    // Typing meets the same limit.
    Type("xyz");
    EXPECT_EQ(Text(), "12345678xy");
    SendMessage(edit, EM_LIMITTEXT, 0, 0);  // 0: the largest capacity
    EXPECT_EQ(View().capacity, platform::kEditMaxCapacity);
    Append("abc");
    EXPECT_EQ(Text(), "12345678xyabc");
}

TEST_F(EditTest, ParentMayDestroyTheControlFromTheNotification) {
    SendMessage(edit, EM_LIMITTEXT, 4, 0);
    Append("1234");
    g_hook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_COMMAND && HIWORD(lParam) == EN_MAXTEXT) {
            // The control is gone when the notification returns, so the interrupted insertion must
            // notice that before it touches the control's state again.
            DestroyWindow(edit);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    Append("5");
    EXPECT_FALSE(IsWindow(edit));
}

// These are globals because PaneProc is a plain function and can capture nothing. Both must be set
// before the subclassed control gets a message.
WNDPROC g_oldEdit = nullptr;
HWND g_main = 0;

// What the program's pane procedure does: typed characters go to the main
// window, which drops them; the caret goes to the end.
LRESULT PaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR) {
        SendMessage(hwnd, EM_SETSEL, 1, kAtEnd);
        // A result of 0 means the main window dropped the character, so it never reaches the edit
        // procedure.
        if (SendMessage(g_main, WM_CHAR, wParam, lParam) == 0) {
            return 0;
        }
    }
    // Everything else must go on to the old procedure, or selection, insertion and the caret keys
    // would stop working.
    return CallWindowProc(g_oldEdit, hwnd, msg, wParam, lParam);
}

TEST_F(EditTest, SubclassedPaneDropsTypingAndKeepsKeys) {
    g_main = main;
    g_oldEdit = reinterpret_cast<WNDPROC>(
        SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LPARAM>(&PaneProc)));
    ASSERT_EQ(g_oldEdit, &platform::detail::EditWndProc);
    Append("abc\r\ndef");
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 2));
    for (char c : std::string("x\b\r\t")) {
        SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    EXPECT_EQ(Text(), "abc\r\ndef");
    // PaneProc moves the caret to the end for each character, so the selection of 0 to 2 is lost
    // although no text changed.
    EXPECT_EQ(Sel(), std::make_pair(8, 8));
    // Shift+Home comes as WM_KEYDOWN, which PaneProc passes on, so the selection runs from 8 back
    // to the line start at 5.
    Key(VK_HOME, platform::kKeyShift);
    EXPECT_EQ(Sel(), std::make_pair(5, 8));
}

TEST_F(EditTest, ReadOnlyIgnoresTyping) {
    HWND ro = CreateWindow("EDIT", "fixed", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 100, 50,
                           main, static_cast<HMENU>(5), 0, nullptr);
    SendMessage(ro, WM_CHAR, 'x', 0);
    SendMessage(ro, WM_KEYDOWN, VK_DELETE, 0);
    platform::EditView v;
    ASSERT_TRUE(platform::ViewEdit(ro, &v));
    EXPECT_EQ(v.text.bytes(), "fixed");
    EXPECT_TRUE(v.readOnly);
    // ViewEdit reports false for a window that is not an edit control.
    EXPECT_FALSE(platform::ViewEdit(main, &v));
}

}  // namespace
