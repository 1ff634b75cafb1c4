// The LISTBOX and COMBOBOX controls: the keys, type-ahead, clicks and what
// the parent hears of them, the double click against the clock, the view
// of a long list, and the drop-down list opened and closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/fakes/driven_clock.h"
#include "tests/platform/winsys/window_test_support.h"

namespace {

constexpr int16_t kListId = 30, kComboId = 31;

class ListControlsTest : public TopLevelTest {
protected:
    void SetUp() override {
        TopLevelTest::SetUp();
        // 4 rows of 16 pixels.
        list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 100, 64, main,
                            static_cast<HMENU>(kListId), 0, nullptr);
        combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 100, 100,
                             16, main, static_cast<HMENU>(kComboId), 0, nullptr);
        ASSERT_NE(list, 0);
        ASSERT_NE(combo, 0);
        for (const char* item : {"alpha", "Beta", "bravo", "charlie", "delta", "echo", "foxtrot"}) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        for (const char* item : {"Text Files (*.TXT)", "All Files (*.*)"}) {
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        g_log.clear();
    }
    // The notifications the parent heard, as "list 1", "combo 7", ...
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const LoggedMessage& m : Logged(WM_COMMAND)) {
            out.push_back(std::string(m.wParam == kListId ? "list " : "combo ") +
                          std::to_string(HIWORD(m.lParam)));
        }
        g_log.clear();
        return out;
    }
    long Sel() { return static_cast<int16_t>(SendMessage(list, LB_GETCURSEL, 0, 0)); }
    void Press(HWND h, int16_t y) { SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, y)); }

    HWND list = 0, combo = 0;
    DrivenClock clock;
};

TEST_F(ListControlsTest, KeysMoveTheSelectionAndTellTheParent) {
    struct Case {
        WPARAM key;  // a WM_KEYDOWN, or 0 for the character `c`
        char c;
        long selected;
        size_t top;
    };
    const Case cases[] = {
        {VK_DOWN, 0, 0, 0},  // from none to the first
        {VK_NEXT, 0, 4, 1},  // a page of 4 rows
        {VK_END, 0, 6, 3},  {VK_HOME, 0, 0, 0},
        {VK_UP, 0, 0, 0},   {0, 'b', 1, 0},  // type-ahead: the next item with b, any case
        {0, 'B', 2, 0},     {0, 'b', 1, 0},  // and round again
        {0, 'z', 1, 0},                      // nothing starts with z
    };
    for (const Case& c : cases) {
        long before = Sel();
        if (c.key != 0) {
            SendMessage(list, WM_KEYDOWN, c.key, 0);
        } else {
            SendMessage(list, WM_CHAR, static_cast<unsigned char>(c.c), 0);
        }
        platform::ListBoxView v;
        ASSERT_TRUE(platform::ViewListBox(list, &v));
        std::string what = c.key ? "key " + std::to_string(c.key) : std::string("char ") + c.c;
        EXPECT_EQ(v.selected, c.selected) << what;
        EXPECT_EQ(v.top, c.top) << what;
        EXPECT_EQ(v.shown.size(), 4u) << what;
        // The parent hears of a change, and only of a change.
        std::vector<std::string> expected;
        if (before != c.selected) {
            expected.push_back("list 1");
        }
        EXPECT_EQ(Heard(), expected) << what;
    }
}

TEST_F(ListControlsTest, TwoClicksOnOneItemSoonAfterEachOtherAreADoubleClick) {
    struct Case {
        int16_t y;
        DWORD after;  // ms since the click before
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {20, 0, {"list 1"}},    // row 1: Beta selected
        {20, 100, {"list 2"}},  // again within the time: a double click
        {20, 100, {}},          // a third is a first click again (nothing changed)
        {20, 600, {}},          // too late for a double click
        {40, 100, {"list 1"}},  // another item: no double click
        {300, 100, {}},         // below the items
    };
    for (const Case& c : cases) {
        clock.Advance(c.after);
        Press(list, c.y);
        EXPECT_EQ(Heard(), c.heard) << "click at y " << c.y << " after " << c.after << " ms";
    }
    EXPECT_EQ(GetFocus(), list);
    // The program's own selection is not notified.
    SendMessage(list, LB_SETCURSEL, 5, 0);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Sel(), 5);
}

TEST_F(ListControlsTest, TheDropDownListOpensTakesAnItemAndCloses) {
    auto view = [this] {
        platform::ComboBoxView v;
        EXPECT_TRUE(platform::ViewComboBox(combo, &v));
        return v;
    };
    auto height = [this] {
        RECT r{};
        GetClientRect(combo, &r);
        return r.bottom;
    };
    // Closed, Down changes the selection at once.
    SendMessage(combo, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(view().selected, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"combo 1"});
    // F4 drops it: the window grows by a row per item; Up moves the
    // highlight only; Escape closes it unchanged.
    SendMessage(combo, WM_KEYDOWN, VK_F4, 0);
    EXPECT_TRUE(view().dropped);
    EXPECT_EQ(height(), 16 + 2 * 16);
    SendMessage(combo, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(view().hot, 0);
    EXPECT_EQ(view().selected, 1);
    SendMessage(combo, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(view().dropped);
    EXPECT_EQ(height(), 16);
    EXPECT_EQ(view().selected, 1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"combo 7", "combo 8"}));
    // A click drops it, a click on the first item below takes it.
    Press(combo, 5);
    EXPECT_TRUE(view().dropped);
    Press(combo, 16 + 5);
    EXPECT_FALSE(view().dropped);
    EXPECT_EQ(view().selected, 0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"combo 7", "combo 8", "combo 1"}));
    // Dropped, losing the focus closes it.
    Press(combo, 5);
    SetFocus(list);
    EXPECT_FALSE(view().dropped);
    EXPECT_EQ(height(), 16);
}

}  // namespace
