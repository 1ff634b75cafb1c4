// Text laid out with the front-end's font metrics: the edit control's
// visible lines, scrolling and caret placement, and dialog templates, each
// under two fonts, a terminal's one cell per character and the proportional
// TableFont, whose answers differ in every case; a constant left where a
// metric belongs gets one of the two wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/winsys/dialog_layout.h"
#include "platform/winsys/help_viewer.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/platform/winsys/window_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

// What an edit control shows after an action.
struct EditOutcome {
    // Lines and columns count from 0, and columns are characters scrolled off, not pixels. The
    // selection is in offsets from the start of the whole text, where a line break counts as two;
    // equal ends mean a bare caret.
    size_t firstLine, firstColumn, selStart, selEnd;
    bool operator==(const EditOutcome&) const = default;
};

// Lets a failed EXPECT_EQ print the four numbers by name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const EditOutcome& o) {
    return out << "{first line " << o.firstLine << ", first column " << o.firstColumn
               << ", selection " << o.selStart << "-" << o.selEnd << "}";
}

void Key(HWND edit, WPARAM vk) {
    SendMessage(edit, WM_KEYDOWN, vk, 0);
}
void Type(HWND edit, const std::string& chars) {
    for (char c : chars) {
        // The cast keeps a character above 127 from being sign-extended into a different wParam.
        SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    }
}
// Sends the press without a release, so a mouse move sent next is a drag. The coordinates are
// pixels in the control's client area.
void Click(HWND edit, int16_t x, int16_t y) {
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
void SelectAt(HWND edit, uint16_t pos) {
    // The low word is the start and the high word the end; giving the same position twice selects
    // nothing and places the caret. The cases with scrolled text count on the view following it
    // there.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(pos, pos));
}

// Each line but the last takes 4 characters with its break, so line n starts at 4 * n and the text
// ends at 38.
const std::string kTenLines = "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9";

struct EditCase {
    const char* what;
    std::string text;
    std::function<void(HWND)> act;
    EditOutcome cells;  // 8 x 16 per byte: 3 lines of 12 1/2 columns
    EditOutcome table;  // TableFont: 5 lines of 100 pixels
};

class TextMetricsTest : public TopLevelTest {};

TEST_F(TextMetricsTest, EditControlFollowsTheFontsMetrics) {
    const EditCase cases[] = {
        {"the caret at the end of ten lines",
         kTenLines,
         [](HWND e) { SelectAt(e, 38); },
         {7, 0, 38, 38},
         {5, 0, 38, 38}},
        {"page down", kTenLines, [](HWND e) { Key(e, VK_NEXT); }, {3, 0, 12, 12}, {5, 0, 20, 20}},
        {"typing wide letters past the right edge",
         "",
         [](HWND e) { Type(e, "mmmmmmmmmm"); },
         {0, 0, 10, 10},
         {0, 3, 10, 10}},
        {"typing narrow letters past the right edge",
         "",
         [](HWND e) { Type(e, "iiiiiiiiiiiiii"); },
         {0, 3, 14, 14},
         {0, 0, 14, 14}},
        {"a click between narrow and wide letters",
         "iiiimmmm",
         [](HWND e) { Click(e, 20, 0); },
         {0, 0, 2, 2},
         {0, 0, 5, 5}},
        {"a click 12 pixels down",
         "ab\r\ncd\r\nef",
         [](HWND e) { Click(e, 0, 12); },
         {0, 0, 0, 0},
         {0, 0, 4, 4}},
        {"a click on a line scrolled across",
         std::string(20, 'm'),
         [](HWND e) {
             // Putting the caret at the end scrolls the line first: 9 columns leave 11 cells, 88
             // pixels, before the caret, and 13 leave 7 wide letters, 84 pixels. One column less
             // would put the caret at 96 of 100 pixels, with less than an average character of
             // room.
             SelectAt(e, 20);
             // The click counts from the first visible column: 30 is nearest to 4 cells, so 9 + 4
             // = 13, and halfway between 2 and 3 wide letters, where the left edge wins, so 13 + 2
             // = 15.
             Click(e, 30, 0);
         },
         {0, 9, 13, 13},
         {0, 13, 15, 15}},
        {"a drag down and across",
         "mmmm\r\niiii",
         [](HWND e) {
             Click(e, 0, 0);
             // The press fixed one end at 0 and the move carries the other. At y 10 a 16 pixel row
             // is still the first line, where x 14 is nearest to offset 2; with 10 pixel rows it
             // is the second, and 14 lies past its four narrow letters, at offset 6 + 4 = 10.
             SendMessage(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(14, 10));
         },
         {0, 0, 0, 2},
         {0, 0, 0, 10}},
        {"down keeps the caret's x",
         "mm\r\niiiiiiii",
         [](HWND e) {
             SelectAt(e, 2);
             // The caret stands after two letters, at x 16 or 24. On the next line, which starts
             // at offset 4, that is 2 cells or 8 narrow letters on, so 6 or 12.
             Key(e, VK_DOWN);
         },
         {0, 0, 6, 6},
         {0, 0, 12, 12}},
        {"a click inside a tab (stops every 8 average characters)",
         "\tx",
         [](HWND e) { Click(e, 30, 0); },
         {0, 0, 0, 0},
         {0, 0, 1, 1}},
    };
    for (bool proportional : {false, true}) {
        // Set before the control is made, so that it is created, laid out and clicked under one
        // and the same font.
        fe.proportional = proportional;
        for (const EditCase& c : cases) {
            HWND edit = CreateWindow("EDIT", c.text.c_str(), WS_CHILD | ES_MULTILINE, 0, 0, 100, 50,
                                     main, static_cast<HMENU>(5), 0, nullptr);
            ASSERT_NE(edit, 0);
            c.act(edit);
            platform::EditView v;
            ASSERT_TRUE(platform::ViewEdit(edit, &v));
            EditOutcome seen{v.firstLine, v.firstColumn, v.selStart, v.selEnd};
            EXPECT_EQ(seen, proportional ? c.table : c.cells)
                << c.what << (proportional ? " (table font)" : " (cells)");
            // Each case gets a new control, so no scroll position or selection carries over to the
            // next.
            DestroyWindow(edit);
        }
    }
}

// ---- The help viewer --------------------------------------------------------------

class HelpMetricsTest : public TopLevelTest {
protected:
    void SetUp() override {
        // The base class resets the platform, so the directories can be named only after it has
        // run.
        TopLevelTest::SetUp();
        ASSERT_TRUE(dir.ok());
        WriteWholeFile(dir / "m.hlp",
                       "@topic a Contents\n"
                       "{mmm|b} iiii {Link|c}\n"
                       "@topic b Bee\nB.\n"
                       "@topic c Cee\nC.\n");
        platform::SetHelpDirectories({dir.path()});
        // The test needs the viewer's window to click in, not a text handed to the front-end.
        fe.canShowDialogs = true;
    }
    void TearDown() override {
        platform::SetHelpDirectories({});
        TopLevelTest::TearDown();
    }
    HWND TextControl() {
        // WinHelp does not return the window, so it is looked up by class name among all windows;
        // 0 means the viewer shows none.
        for (HWND h : platform::AllWindows()) {
            platform::WindowView v;
            if (platform::ViewWindow(h, &v) && v.className == platform::kHelpTextClass) {
                return h;
            }
        }
        return 0;
    }
    TempDir dir{"tavro-help-metrics"};
};

TEST_F(HelpMetricsTest, RowsAndLinksFollowTheFontsMetrics) {
    struct Case {
        int16_t x, y;
        const char* cells;  // the title shown after the click
        const char* table;
    };
    // The first body row is " mmm iiii Link": on cells "Link" starts at 80
    // pixels, in the table font at 66; the font's rows are 16 or 10 high.
    const Case cases[] = {
        {70, 16, " Contents", " Cee"},
        {84, 16, " Cee", " Cee"},
        {20, 12, " Contents", " Bee"},
    };
    for (bool proportional : {false, true}) {
        fe.proportional = proportional;
        for (const Case& c : cases) {
            // Asking for the index again starts every case from the Contents topic.
            ASSERT_EQ(WinHelp(main, "m.hlp", HELP_INDEX, 0), 1);
            HWND text = TextControl();
            ASSERT_NE(text, 0);
            SendMessage(text, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
            platform::HelpTextView view;
            ASSERT_TRUE(platform::ViewHelpText(text, &view));
            const char* font = proportional ? "table font" : "cells";
            // Row 0 is the topic's title, so it tells which link was followed, if any. At 70,16
            // the cells still have the gap before "Link" and the title stays, while the table font
            // has the link from 66 to 87. At y 12 the cells are on the title row and the table
            // font is on the first body row, where x 20 falls in "mmm".
            EXPECT_EQ(view.rows.at(0).text, proportional ? c.table : c.cells)
                << "click at " << c.x << "," << c.y << " in the " << font;
            RECT client{};
            GetClientRect(text, &client);
            // The integer division counts whole rows only; a strip at the bottom too low for a
            // full row is not part of the view.
            EXPECT_EQ(view.rows.size(),
                      static_cast<size_t>(client.bottom / (proportional ? 10 : 16)))
                << font;
            // The text control is a child of the viewer's window. Destroying the parent makes the
            // next case open a new one under its own font.
            DestroyWindow(GetParent(text));
        }
    }
}

// ---- Dialogs ----------------------------------------------------------------------

struct BoxCase {
    platform::DialogItemTemplate item;
    platform::DialogBox cells;     // 8 x 16 cells
    platform::DialogBox bigCells;  // 10 x 20 cells
    platform::DialogBox table;     // TableFont, in pixels
};

std::string Describe(const platform::DialogBox& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) +
           "x" + std::to_string(b.height);
}

TEST(DialogLayout, TemplateRectanglesForTheDialogFont) {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    // On cells 3 units across make a column and 8 down a row: the button at 93 is in column 31, at
    // 248 pixels, and its middle, 21 + 6 = 27, falls in row 3, at 48. The edit's 30 units hold 3
    // whole rows.
    const BoxCase cases[] = {
        // A push button lower than two rows: on cells the row of its middle.
        {{"BUTTON", "&Ok", IDOK, 93, 21, 33, 12, kChild | BS_DEFPUSHBUTTON},
         {248, 48, 88, 16},
         {310, 60, 110, 20},
         {140, 26, 49, 15}},
        // A group box takes every cell it touches.
        {{"BUTTON", "&Port", 9, 6, 3, 36, 40, kChild | BS_GROUPBOX},
         {16, 0, 96, 96},
         {20, 0, 120, 120},
         {9, 3, 54, 51}},
        // A multi-line edit: whole rows from its top.
        {{"EDIT", "", 10, 6, 50, 60, 30, kChild | ES_MULTILINE},
         {16, 96, 160, 48},
         {20, 120, 200, 60},
         {9, 63, 90, 37}},
    };
    platform::DialogGrid cells = platform::DialogGridFor(platform::FontMetrics{});
    platform::DialogGrid bigCells = platform::DialogGridFor(platform::FontMetrics{20, 10, true});
    // In the table font edges are scaled by 6/4 and 10/8 and rounded, and sizes are the distance
    // between edges: 139.5 becomes 140 and the right edge is 189, so the button is 49 wide. The
    // group box rounds outward instead, from 3.75 to 3 and from 53.75 to 54, so it is 51 high.
    platform::DialogGrid table = platform::DialogGridFor(TableFont::kMetrics);
    for (const BoxCase& c : cases) {
        // Compared as text, so that a failure shows the place and size of both boxes.
        EXPECT_EQ(Describe(platform::DialogItemBox(c.item, cells)), Describe(c.cells))
            << c.item.text << " on 8 x 16 cells";
        EXPECT_EQ(Describe(platform::DialogItemBox(c.item, bigCells)), Describe(c.bigCells))
            << c.item.text << " on 10 x 20 cells";
        EXPECT_EQ(Describe(platform::DialogItemBox(c.item, table)), Describe(c.table))
            << c.item.text << " in the table font";
    }
    // 132 x 96 units: 44 x 12 cells; in the table font 132 * 6 / 4 by 96 * 10 / 8.
    EXPECT_EQ(platform::DialogClientWidth(132, cells), 352);
    EXPECT_EQ(platform::DialogClientHeight(96, cells), 192);
    EXPECT_EQ(platform::DialogClientWidth(132, table), 198);
    EXPECT_EQ(platform::DialogClientHeight(96, table), 120);
}

// The same button rectangle as in the first layout case, now put through a real dialog.
const platform::DialogItemTemplate kItems[] = {
    {"BUTTON", "&Ok", IDOK, 93, 21, 33, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const platform::DialogTemplate kDialogs[] = {
    {"METRICDLG", WS_CAPTION, 12, 21, 132, 96, "Metrics", kItems, 1},
};
const platform::ResourceSet kSet = {nullptr, 0, kDialogs, 1, nullptr, 0, nullptr, 0};

// What the dialog procedure saw of the dialog and its button.
platform::WindowView g_dialog, g_ok;

// DialogBox returns only after EndDialog, so the sizes must be copied while the dialog exists, at
// WM_INITDIALOG. Escape is posted, not sent, and so waits until the dialog is set up and reads its
// messages; the WM_COMMAND that follows ends it with IDCANCEL.
BOOL LookAndEnd(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        platform::ViewWindow(dlg, &g_dialog);
        platform::ViewWindow(GetDlgItem(dlg, IDOK), &g_ok);
        PostMessage(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
        return 1;
    }
    if (msg == WM_COMMAND) {
        EndDialog(dlg, IDCANCEL);
        return 1;
    }
    return 0;
}

// Built on TopLevelTest, the fixture has both the owner window and the registered dialog template.
class DialogFontTest : public ResourceTest<&kSet, TopLevelTest> {};

TEST_F(DialogFontTest, DialogBoxLaysOutInTheSystemFontsMetrics) {
    fe.canShowDialogs = true;
    for (bool proportional : {false, true}) {
        fe.proportional = proportional;
        // Taken from the front-end after the switch, so the expected values rest on the same
        // metrics the dialog is laid out with.
        platform::DialogGrid grid = platform::DialogGridFor(fe.MeasureFont(0));
        EXPECT_EQ(DialogBox(inst, "METRICDLG", main, &LookAndEnd), IDCANCEL);
        const platform::WindowView& dialog = g_dialog;
        const platform::WindowView& ok = g_ok;
        platform::DialogBox box = platform::DialogItemBox(kItems[0], grid);
        const char* font = proportional ? "table font" : "cells";
        // The template gives the size of the client area; the frame and caption come on top, so
        // windowRect would be too large here.
        EXPECT_EQ(dialog.clientRect.right - dialog.clientRect.left,
                  platform::DialogClientWidth(132, grid))
            << font;
        EXPECT_EQ(dialog.clientRect.bottom - dialog.clientRect.top,
                  platform::DialogClientHeight(96, grid))
            << font;
        // windowRect is in screen coordinates, while the layout counts from the dialog's client
        // corner, which is therefore subtracted.
        EXPECT_EQ(ok.windowRect.left - dialog.clientRect.left, box.left) << font;
        EXPECT_EQ(ok.windowRect.top - dialog.clientRect.top, box.top) << font;
        EXPECT_EQ(ok.windowRect.right - ok.windowRect.left, box.width) << font;
        EXPECT_EQ(ok.windowRect.bottom - ok.windowRect.top, box.height) << font;
        // Placed from the owner's client area (8 pixels in) by the
        // template's x: 12 units are 4 cells, or 18 pixels of the table font.
        EXPECT_EQ(dialog.windowRect.left, proportional ? 8 + 18 : 8 + 4 * 8) << font;
    }
}

}  // namespace
