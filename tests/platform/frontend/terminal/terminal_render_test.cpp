// The terminal's picture of the window system, read back from the cell grid.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"
#include "tests/support/scoped_locale.h"

namespace {

using namespace terminal_test;
using platform::kAttrBold;
using platform::kAttrDim;
using platform::kAttrReverse;
using platform::kAttrUnderline;

TEST_F(TerminalTest, MainWindowHasFrameCentredTitleButtonsAndMenuBar) {
    Render();
    std::string top = Row(0);
    EXPECT_EQ(top.front(), '+');
    EXPECT_EQ(top.back(), '+');
    EXPECT_EQ(top.substr(70, 9), "[_][^][x]");
    int title = ColumnOf(0, " Test Main ");
    ASSERT_GT(title, 0);
    // Centred in the columns between the left corner and the buttons.
    EXPECT_NEAR(title + 11 / 2, (1 + 69) / 2, 1);
    // The only window is the active one: its caption is highlighted.
    EXPECT_TRUE(grid.At(0, title + 1).attr & kAttrReverse);

    EXPECT_EQ(Row(1).substr(0, 22), "| File  Options  Help ");
    EXPECT_EQ(Row(1).back(), '|');
    // The mnemonic letters are underlined, the others not.
    EXPECT_TRUE(grid.At(1, 2).attr & kAttrUnderline);
    EXPECT_FALSE(grid.At(1, 3).attr & kAttrUnderline);
    EXPECT_TRUE(grid.At(1, 8).attr & kAttrUnderline);  // O of Options
    EXPECT_EQ(Row(29).front(), '+');
    EXPECT_EQ(Row(29).substr(1, 78), std::string(78, '-'));
}

TEST_F(TerminalTest, MinimisedAndMaximisedWindows) {
    ShowWindow(main, SW_SHOWMINIMIZED);
    Render();
    // The caption strip at the bottom left, nothing else.
    EXPECT_NE(Row(29).find("Test Main"), std::string::npos);
    EXPECT_EQ(Row(0), std::string(80, ' '));
    const platform::HitRegion* hit = platform::HitTest(layout, 29, 3);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->kind, platform::HitKind::Minimized);

    ShowWindow(main, SW_SHOWMAXIMIZED);
    Render();
    EXPECT_EQ(Row(0).substr(70, 9), "[_][v][x]");  // restore instead of maximise
}

TEST_F(TerminalTest, PaneShowsItsTextAndFollowsAppendsAndScrolling) {
    SetFocus(pane);
    Append("first line\r\nsecond");
    Render();
    EXPECT_EQ(Row(2).substr(0, 12), "|first line ");
    EXPECT_EQ(Row(3).substr(0, 8), "|second ");
    ASSERT_TRUE(grid.CursorVisible());
    EXPECT_EQ(grid.CursorRow(), 3);
    EXPECT_EQ(grid.CursorCol(), 7);

    // 27 lines fit between the menu bar and the bottom frame; after 40 more
    // the view follows the caret to the end.
    for (int i = 0; i < 40; ++i) {
        Append("\r\nline " + std::to_string(i));
    }
    Render();
    EXPECT_EQ(Row(28).substr(0, 9), "|line 39 ");
    EXPECT_EQ(Row(2).substr(0, 9), "|line 13 ");
    EXPECT_EQ(grid.CursorRow(), 28);

    platform::EditScroll(pane, -5, 0);
    Render();
    EXPECT_EQ(Row(2).substr(0, 8), "|line 8 ");
    // The caret is out of view now: no cursor.
    EXPECT_FALSE(grid.CursorVisible());

    platform::EditScroll(pane, 0, 2);
    Render();
    EXPECT_EQ(Row(2).substr(0, 7), "|ne 8  ");
}

// A UTF-8 file name shows as itself in the title bar and the pane, and a
// wide character takes its two cells (the caret after it too).
TEST_F(TerminalTest, Utf8TextShowsAsItselfInTheTitleAndThePane) {
    ScopedCtypeLocale ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok());
    const std::string name =
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x80\x94 \xc3\x9c.txt";
    SetWindowText(main, ("Transmitting [" + name + "]").c_str());
    SetFocus(pane);
    Append(name + "\r\n\xe6\x97\xa5\xe6\x9c\xac\t|\r\n\x1b[31m\xc2\x9b");
    // The caret after the two wide characters: 18 bytes of the name, CR LF,
    // six bytes.
    SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(26, 26));
    Render();
    EXPECT_NE(Row(0).find(" Transmitting [" + name + "] "), std::string::npos) << Row(0);
    EXPECT_EQ(Row(2).substr(0, name.size() + 2), "|" + name + " ");
    // Two wide characters, then the tab to column 8.
    EXPECT_EQ(Row(3).substr(0, 1 + 6 + 5), "|\xe6\x97\xa5\xe6\x9c\xac    |");
    EXPECT_EQ(grid.At(3, 2).glyph, platform::kGlyphWideTail);
    EXPECT_EQ(grid.At(3, 9).glyph, U'|');
    EXPECT_EQ(Row(4).substr(0, 12), "|^[[31m\\x9b ");
    ASSERT_TRUE(grid.CursorVisible());
    EXPECT_EQ(grid.CursorRow(), 3);
    EXPECT_EQ(grid.CursorCol(), 5);
}

TEST_F(TerminalTest, LongLinesAreCutAtTheFrameAndControlBytesDoNotReachTheScreen) {
    Append(std::string(100, 'a') + "\r\nx\ty\x1b[2J\x9b" + "1m\x7f\x01");
    SendMessage(pane, EM_SETSEL, 1, 0);  // caret home, view at the start
    platform::EditScroll(pane, -100, -100);
    Render();
    EXPECT_EQ(Row(2), "|" + std::string(78, 'a') + "|");
    // The tab stands to column 8; ESC shows as ^[, the C1 CSI as \x9b, DEL as
    // ^? and SOH as ^A: nothing of them reaches the terminal as a control.
    EXPECT_EQ(Row(3).substr(0, 27), "|x       y^[[2J\\x9b1m^?^A  ");

    // Scrolled one character right, the tab starts the view and still ends
    // at column 8.
    platform::EditScroll(pane, 0, 1);
    Render();
    EXPECT_EQ(Row(3).substr(0, 15), "|       y^[[2J\\");
}

TEST_F(TerminalTest, DropDownShowsGrayedCheckedSeparatorAndHighlight) {
    HMENU menu = GetMenu(main);
    CheckMenuItem(menu, kIdOpen, MF_CHECKED);
    Render(platform::MenuTrack{main, 0, true, 3});
    // Below the File title: frame, items, separator.
    EXPECT_EQ(Row(2).substr(1, 13), "+----------+ ");
    EXPECT_EQ(Row(3).substr(1, 13), "|*Open...  | ");
    EXPECT_EQ(Row(4).substr(1, 13), "| Send     | ");
    EXPECT_EQ(Row(5).substr(1, 13), "+----------+ ");
    EXPECT_EQ(Row(6).substr(1, 13), "| Exit     | ");
    EXPECT_EQ(Row(7).substr(1, 13), "+----------+ ");
    EXPECT_TRUE(grid.At(4, 3).attr & kAttrDim);  // Send is grayed
    EXPECT_FALSE(grid.At(3, 3).attr & kAttrDim);
    EXPECT_TRUE(grid.At(6, 3).attr & kAttrReverse);    // Exit highlighted
    EXPECT_TRUE(grid.At(6, 4).attr & kAttrUnderline);  // its x
    EXPECT_TRUE(grid.At(1, 2).attr & kAttrReverse);    // the File title

    // The second menu opens under its own title.
    Render(platform::MenuTrack{main, 1, true, 0});
    int options = ColumnOf(1, " Options ");
    EXPECT_EQ(Row(3).substr(static_cast<size_t>(options), 12), "| Connect  |");
}

// The dialog is drawn while its modal loop runs: its procedure posts itself
// a message at the start and draws the screen when that arrives.
std::string g_dialogText;
platform::CellGrid g_dialogGrid{30, 80};

BOOL DrawingDlgProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        CheckRadioButton(dlg, 10, 11, 11);
        PostMessage(dlg, WM_USER, 0, 0);
        return 1;
    }
    if (msg == WM_USER) {
        platform::RenderScreen(g_dialogGrid, platform::MenuTrack{}, nullptr);
        g_dialogText = g_dialogGrid.Text();
        EndDialog(dlg, IDOK);
        return 1;
    }
    return 0;
}

TEST_F(TerminalTest, DialogShowsGroupRadioButtonsPushButtonsAndFocus) {
    g_dialogText.clear();
    ASSERT_EQ(DialogBox(instance, "TESTDLG", main, &DrawingDlgProc), IDOK);
    const platform::CellGrid& g = g_dialogGrid;
    auto find = [&](const std::string& text, int* row, int* col) {
        for (int r = 0; r < g.Rows(); ++r) {
            size_t at = g.RowText(r).find(text);
            if (at != std::string::npos) {
                *row = r;
                *col = static_cast<int>(at);
                return true;
            }
        }
        return false;
    };
    int row = 0, col = 0;
    SCOPED_TRACE(g_dialogText);
    ASSERT_TRUE(find(" Test Settings ", &row, &col));
    // The dialog is the active window: its caption is highlighted, the main
    // window's is not any more.
    EXPECT_TRUE(g.At(row, col + 1).attr & kAttrReverse);
    EXPECT_FALSE(g.At(0, 35).attr & kAttrReverse);
    EXPECT_NE(g.RowText(row).find("[x]+"), std::string::npos);
    EXPECT_EQ(g.RowText(row).find("[_]"), std::string::npos);

    ASSERT_TRUE(find("+Port", &row, &col));
    EXPECT_TRUE(g.At(row, col + 1).attr & kAttrUnderline);
    ASSERT_TRUE(find("( ) One", &row, &col));
    // The first control with a tab stop has the focus.
    EXPECT_TRUE(g.At(row, col + 4).attr & kAttrReverse);
    EXPECT_TRUE(find("(*) Two", &row, &col));
    ASSERT_TRUE(find("[ Ok ]", &row, &col));
    EXPECT_TRUE(g.At(row, col + 2).attr & kAttrBold);  // the default button
    ASSERT_TRUE(find("[ Cancel ]", &row, &col));
    EXPECT_FALSE(g.At(row, col + 1).attr & kAttrBold);
    EXPECT_TRUE(find("Hello", &row, &col));
}

TEST_F(TerminalTest, PromptBoxIsCentredWithInputAndButtons) {
    Render();
    platform::PromptView prompt;
    prompt.caption = "File to Transmit";
    prompt.lines = {"File name:"};
    prompt.hasInput = true;
    prompt.input = "notes.txt";
    prompt.inputCaret = 5;
    prompt.buttons = {"&Ok", "&Cancel"};
    prompt.selected = -1;
    platform::DrawPrompt(grid, prompt, &layout);
    std::string text = grid.Text();
    SCOPED_TRACE(text);
    int row = -1;
    for (int r = 0; r < grid.Rows(); ++r) {
        if (Row(r).find(" File to Transmit ") != std::string::npos) {
            row = r;
        }
    }
    ASSERT_GT(row, 0);
    int field = ColumnOf(row + 2, "notes.txt");
    ASSERT_GT(field, 0);
    EXPECT_EQ(grid.CursorRow(), row + 2);
    EXPECT_EQ(grid.CursorCol(), field + 5);
    int ok = ColumnOf(row + 4, "[ Ok ] [ Cancel ]");
    ASSERT_GT(ok, 0);
    const platform::HitRegion* hit = platform::HitTest(layout, row + 4, ok + 10);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->kind, platform::HitKind::PromptButton);
    EXPECT_EQ(hit->index, 1);
}

TEST(CellGrid, WritesAreClippedAndMnemonicsMarked) {
    platform::CellGrid g(3, 10);
    g.SetClip(platform::CellRect{0, 2, 1, 5});
    g.PutText(0, 0, "abcdefgh");
    g.PutMnemonicText(1, 2, "E&xit&&");
    g.Put(2, 3, 'z');
    EXPECT_EQ(g.RowText(0), "  cdef    ");
    EXPECT_EQ(g.RowText(1), "  Exit    ");
    EXPECT_EQ(g.RowText(2), "          ");
    EXPECT_TRUE(g.At(1, 3).attr & kAttrUnderline);
    EXPECT_EQ(platform::StripMnemonic("E&xit&&"), "Exit&");
    EXPECT_EQ(platform::MnemonicOf("A&&B&c"), 'c');
    EXPECT_EQ(platform::MnemonicOf("none"), 0);
}

// Text goes into the cells by the front-ends' one rule: characters of the
// locale as themselves in their width, every control and every byte that is
// no character in an ASCII form of one cell per letter.
TEST(CellGrid, TextIsShownByTheFrontEndsRule) {
    struct Case {
        const char* locale;
        std::string text;
        std::string shown;  // RowText of the cells written
        int cells;
    };
    const Case cases[] = {
        {"C.UTF-8",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x80\x94 \xc3\x9c.txt",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x80\x94 \xc3\x9c.txt",
         13},
        {"C.UTF-8", "\xe2\x82\xac 5", "\xe2\x82\xac 5", 3},
        {"C.UTF-8", "\xe6\x97\xa5\xe6\x9c\xac!", "\xe6\x97\xa5\xe6\x9c\xac!", 5},
        {"C.UTF-8", "\x1b[2J\t\x7f", "^[[2J ^?", 8},
        {"C.UTF-8",
         "\xc2\x9b"
         "1m",
         "\\x9b1m", 6},
        {"C.UTF-8", "\x9b\xff\xe2\x82", "\\x9b\\xff\\xe2\\x82", 16},
        {"C.UTF-8", "e\xcc\x81", "e\\u0301", 7},
        {"C", "Gr\xc3\xbc", "Gr\\xc3\\xbc", 10},
        {"C", "\xc2\x9b", "\\xc2\\x9b", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.shown);
        ScopedCtypeLocale ctype(c.locale);
        ASSERT_TRUE(ctype.ok());
        platform::CellGrid g(1, 40);
        EXPECT_EQ(g.PutText(0, 0, c.text), c.cells);
        EXPECT_EQ(g.RowText(0), c.shown + std::string(static_cast<size_t>(40 - c.cells), ' '));
    }
}

// A wide character takes two cells and is never found half: writing over
// either cell blanks the other, and a clip that cuts it leaves a blank.
TEST(CellGrid, AWideCharacterTakesTwoCellsAndIsNeverHalf) {
    ScopedCtypeLocale ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok());
    const std::string sun = "\xe6\x97\xa5";
    platform::CellGrid g(4, 6);
    g.PutText(0, 0, sun + sun);
    EXPECT_EQ(g.At(0, 0).glyph, U'\u65e5');
    EXPECT_EQ(g.At(0, 1).glyph, platform::kGlyphWideTail);
    g.Put(0, 1, 'x');  // the second cell of the first
    g.Put(0, 2, 'y');  // the first cell of the second
    EXPECT_EQ(g.RowText(0), " xy   ");
    g.PutText(1, 1, "ab");
    g.PutText(1, 0, sun);  // over a narrow pair: both cells taken
    EXPECT_EQ(g.RowText(1), sun + "b   ");
    g.SetClip(platform::CellRect{2, 0, 3, 2});
    EXPECT_EQ(g.PutText(2, 2, sun), 4);
    EXPECT_EQ(g.RowText(2), "      ") << "cut by the clip: a blank, never half of it";
    g.ResetClip();
    g.PutText(3, 5, sun);
    EXPECT_EQ(g.RowText(3), "      ") << "cut by the grid's edge";
}

}  // namespace

namespace {

using namespace terminal_test;

// Grayed items differ from enabled ones on every terminal: dim where it has
// dim, in their colour where it has colours, in brackets where it has
// neither (a vt100).
TEST_F(TerminalTest, GrayedItemsDifferOnEveryTerminal) {
    const struct {
        const char* name;
        platform::RenderLook look;
        const char* sendRow;
        bool dim;
        uint8_t colour;
    } cases[] = {
        {"dim, no colours", {false, true}, "| Send     |", true, platform::kColourDefault},
        {"colours", {true, true}, "| Send     |", true, platform::kColourGrayed},
        {"neither (vt100)", {false, false}, "| [Send]   |", true, platform::kColourDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetLook(c.look);
        Render(platform::MenuTrack{main, 0, true, 1});
        EXPECT_EQ(Row(4).substr(1, 12), c.sendRow);
        EXPECT_EQ((grid.At(4, 3).attr & platform::kAttrDim) != 0, c.dim);
        if (c.look.colour) {
            EXPECT_EQ(grid.At(4, 3).colour, c.colour);
            EXPECT_EQ(grid.At(3, 3).colour, platform::kColourMenu);  // Open..., enabled
            EXPECT_EQ(grid.At(0, 40).colour, platform::kColourTitle);
        }
        // The enabled item is never bracketed.
        EXPECT_EQ(Row(3).substr(1, 12), "| Open...  |");
    }
    platform::SetLook(platform::RenderLook{});
}

}  // namespace
