// The width the cell-grid front-ends (terminal, desktop) answer for a text:
// the cells its units take as drawn, so a click in an edit control lands on
// the character drawn under it, whatever the bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/api/window_api.h"
#include "platform/frontend/terminal/prompting_frontend.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/support/scoped_locale.h"

namespace {

class CellFrontEnd : public platform::PromptingFrontEnd {
protected:
    int RunPrompt(platform::PromptView*) override { return -1; }
};

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(CellTextWidth, AClickLandsOnTheCharacterDrawnUnderIt) {
    ScopedCtypeLocale ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok());
    CellFrontEnd fe;
    platform::ResetPlatform();
    platform::SetFrontEnd(&fe);
    WNDCLASS wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "CELLMAIN";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND main = CreateWindow("CELLMAIN", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, 0, nullptr);
    struct Case {
        std::string text;
        int cell;    // the cell clicked
        size_t pos;  // the caret: the start of the character drawn there
    };
    const Case cases[] = {
        {"abc", 2, 2},
        {"\xc3\xbcn\xc3\xaf.txt", 2, 3},  // "ünï.txt": ü and n one cell each
        {"\xe6\x97\xa5x", 3, 4},          // a wide character takes two cells
        {"a\x1b[b", 4, 3},                // ESC drawn as ^[ in two cells
    };
    for (const Case& c : cases) {
        HWND edit = CreateWindow("EDIT", c.text.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 320, 16, main,
                                 static_cast<HMENU>(7), 0, nullptr);
        SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.cell * platform::kCellWidth, 0));
        LRESULT sel = SendMessage(edit, EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(sel), c.pos) << c.text << " clicked at cell " << c.cell;
        DestroyWindow(edit);
    }
    platform::ResetPlatform();
    platform::SetFrontEnd(nullptr);
}

}  // namespace
