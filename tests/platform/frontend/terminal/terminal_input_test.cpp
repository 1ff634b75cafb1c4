// The terminal's input: key codes to events, and events and mouse clicks to
// messages, menu actions and window changes.
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontend/terminal/terminal_input.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;
using platform::InputEvent;
using platform::InputKind;
using platform::MouseAction;
using platform::MouseInput;

std::string Describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        const char* kind = e.kind == InputKind::Char      ? "char"
                           : e.kind == InputKind::KeyDown ? "key"
                           : e.kind == InputKind::Alt     ? "alt"
                           : e.kind == InputKind::Resize  ? "resize"
                                                          : "mouse";
        out += std::string(kind) + " " + std::to_string(e.code) +
               (e.modifiers & platform::kKeyShift ? " shift" : "") + "; ";
    }
    return out;
}

TEST(TerminalKeys, TranslationTable) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string expected;
    };
    const Case cases[] = {
        {"printable", {'a', 'Z', '~'}, "char 97; char 90; char 126; "},
        {"8-bit byte", {0xE9}, "char 233; "},
        {"control character", {3}, "char 3; "},
        {"enter (CR, LF, keypad)",
         {'\r', '\n', KEY_ENTER},
         "key 13; char 13; key 13; char 13; key 13; char 13; "},
        {"backspace forms",
         {KEY_BACKSPACE, 0x7F, 0x08},
         "key 8; char 8; key 8; char 8; key 8; char 8; "},
        {"tab and back-tab", {'\t', KEY_BTAB}, "key 9; char 9; key 9 shift; char 9; "},
        {"space", {' '}, "key 32; char 32; "},
        {"arrows", {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}, "key 38; key 40; key 37; key 39; "},
        {"shifted arrows", {KEY_SR, KEY_SLEFT}, "key 38 shift; key 37 shift; "},
        {"paging and delete",
         {KEY_HOME, KEY_END, KEY_PPAGE, KEY_NPAGE, KEY_DC},
         "key 36; key 35; key 33; key 34; key 46; "},
        {"function keys", {KEY_F(1), KEY_F(10)}, "key 112; key 121; "},
        {"escape alone", {27}, "key 27; char 27; "},
        {"alt+letter", {27, 'x'}, "alt 120; "},
        {"alt+upper-case letter", {27, 'F'}, "alt 102; "},
        {"alt+digit", {27, '1'}, "alt 49; "},
        {"escape then escape", {27, 27}, "key 27; char 27; key 27; char 27; "},
        {"escape then arrow", {27, KEY_UP}, "key 27; char 27; key 38; "},
        {"escape then punctuation", {27, '['}, "key 27; char 27; char 91; "},
        {"resize and mouse", {KEY_RESIZE, KEY_MOUSE}, "resize 0; mouse 0; "},
        {"unknown key code", {KEY_F(30), KEY_IC}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(platform::TranslateKeys(c.keys)), c.expected);
    }
}

class TerminalControllerTest : public TerminalTest {
protected:
    platform::TerminalController controller;

    void Draw() {
        Render(controller.Menu());
        controller.SetLayout(layout);
    }
    bool Click(int row, int col) {
        bool changed = controller.HandleMouse(MouseInput{row, col, MouseAction::Press});
        changed = controller.HandleMouse(MouseInput{row, col, MouseAction::Release}) || changed;
        Draw();
        return changed;
    }
    void Keys(const std::vector<int>& keys) {
        for (const InputEvent& e : platform::TranslateKeys(keys)) {
            controller.HandleKey(e);
        }
        Draw();
    }
    // The posted messages, in order ("command 103", "close", "char 97 to pane").
    std::vector<std::string> Posted() {
        std::vector<std::string> out;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            std::string to = msg.hwnd == pane ? " to pane" : msg.hwnd == main ? "" : " to other";
            switch (msg.message) {
                case WM_COMMAND:
                    out.push_back("command " + std::to_string(msg.wParam) + to);
                    break;
                case WM_CLOSE:
                    out.push_back("close" + to);
                    break;
                case WM_CHAR:
                    out.push_back("char " + std::to_string(msg.wParam) + to);
                    break;
                case WM_KEYDOWN:
                    out.push_back("key " + std::to_string(msg.wParam) + to);
                    break;
                default:
                    out.push_back("message " + std::to_string(msg.message) + to);
                    break;
            }
        }
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(TerminalControllerTest, TypedKeysGoToTheFocusWindow) {
    SetFocus(pane);
    Draw();
    Keys({'a', '\r', KEY_UP});
    EXPECT_EQ(Posted(),
              (Strings{"char 97 to pane", "key 13 to pane", "char 13 to pane", "key 38 to pane"}));
}

TEST_F(TerminalControllerTest, F10OpensTheMenuAndArrowsEnterChoose) {
    Draw();
    Keys({KEY_F(10)});
    EXPECT_EQ(controller.Menu().window, main);
    EXPECT_EQ(controller.Menu().title, 0);
    EXPECT_TRUE(controller.Menu().dropped);
    EXPECT_NE(grid.Text().find("Open..."), std::string::npos);

    // Down skips the separator; Send is grayed: Enter on it does nothing.
    Keys({KEY_DOWN});
    EXPECT_EQ(controller.Menu().item, 1);
    Keys({'\r'});
    EXPECT_EQ(controller.Menu().window, main);
    Keys({KEY_DOWN});
    EXPECT_EQ(controller.Menu().item, 3);
    Keys({KEY_RIGHT});
    EXPECT_EQ(controller.Menu().title, 1);
    EXPECT_NE(grid.Text().find("Connect"), std::string::npos);
    Keys({KEY_LEFT, KEY_LEFT});
    EXPECT_EQ(controller.Menu().title, 2);  // wraps to Help
    Keys({KEY_RIGHT, KEY_UP, '\r'});        // File, up from Open wraps to Exit
    EXPECT_EQ(controller.Menu().window, 0);
    // Nothing reached the window while the menu had the keys.
    EXPECT_EQ(Posted(), (Strings{"command 103"}));
}

TEST_F(TerminalControllerTest, EscapeClosesAndMnemonicsChoose) {
    Draw();
    Keys({27, 'o'});  // Alt+O opens Options
    EXPECT_EQ(controller.Menu().title, 1);
    Keys({27});
    EXPECT_EQ(controller.Menu().window, 0);
    EXPECT_EQ(grid.Text().find("Connect"), std::string::npos);
    Keys({27, 'f', 'x'});  // Alt+F, then x for Exit
    EXPECT_EQ(Posted(), (Strings{"command 103"}));
    // Alt+letter that no title has: the first enabled item with it.
    Keys({27, 'x'});
    EXPECT_EQ(Posted(), (Strings{"command 103"}));
    // A grayed item is never chosen that way.
    Keys({27, 's'});
    EXPECT_EQ(Posted(), Strings{});
}

TEST_F(TerminalControllerTest, MouseOnMenuTitlesAndItems) {
    Draw();
    int options = ColumnOf(1, "Options");
    const platform::HitRegion* hit = platform::HitTest(layout, 1, options + 2);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->kind, platform::HitKind::MenuTitle);
    EXPECT_EQ(hit->index, 1);

    Click(1, options);
    EXPECT_EQ(controller.Menu().title, 1);
    // Font... is the second item, on the fourth row.
    int font = ColumnOf(4, "Font...");
    ASSERT_GT(font, 0);
    Click(4, font + 1);
    EXPECT_EQ(controller.Menu().window, 0);
    EXPECT_EQ(Posted(), (Strings{"command 123"}));

    // A click beside an open menu closes it and does nothing else.
    Click(1, 3);
    EXPECT_EQ(controller.Menu().title, 0);
    Click(20, 60);
    EXPECT_EQ(controller.Menu().window, 0);
    EXPECT_EQ(Posted(), Strings{});
}

TEST_F(TerminalControllerTest, CaptionButtonsDragsAndResizeCorner) {
    Draw();
    const platform::HitRegion* hit = platform::HitTest(layout, 0, 77);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->kind, platform::HitKind::CloseButton);
    Click(0, 77);
    EXPECT_EQ(Posted(), (Strings{"close"}));

    Click(0, 74);  // maximise
    EXPECT_TRUE(IsZoomed(main));
    Click(0, 74);  // restore
    EXPECT_FALSE(IsZoomed(main));
    Click(0, 71);  // minimise
    EXPECT_TRUE(IsIconic(main));
    Click(29, 2);  // the caption strip restores it
    EXPECT_FALSE(IsIconic(main));

    // Size from the bottom-right corner, then move by the caption.
    SetWindowPos(main, 0, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    Draw();
    controller.HandleMouse(MouseInput{14, 39, MouseAction::Press});
    controller.HandleMouse(MouseInput{19, 49, MouseAction::Move});
    controller.HandleMouse(MouseInput{20, 59, MouseAction::Release});
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 320 + 20 * 8);
    EXPECT_EQ(r.bottom - r.top, 240 + 6 * 16);
    Draw();
    controller.HandleMouse(MouseInput{0, 10, MouseAction::Press});
    controller.HandleMouse(MouseInput{3, 15, MouseAction::Release});
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 5 * 8);
    EXPECT_EQ(r.top, 3 * 16);
}

TEST_F(TerminalControllerTest, WheelScrollsThePane) {
    for (int i = 0; i < 60; ++i) {
        Append("line " + std::to_string(i) + "\r\n");
    }
    Draw();
    EXPECT_EQ(Row(2).substr(0, 9), "|line 34 ");
    controller.HandleMouse(MouseInput{10, 10, MouseAction::WheelUp});
    Draw();
    EXPECT_EQ(Row(2).substr(0, 9), "|line 31 ");
    controller.HandleMouse(MouseInput{10, 10, MouseAction::WheelDown});
    controller.HandleMouse(MouseInput{10, 10, MouseAction::WheelDown});
    Draw();
    EXPECT_EQ(Row(2).substr(0, 9), "|line 37 ");
}

// While a dialog runs its buttons take clicks and the main window does not.
platform::TerminalController* g_controller = nullptr;
std::vector<std::string> g_clicks;

BOOL ClickingDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            PostMessage(dlg, WM_USER, 0, 0);
            return 1;
        case WM_USER: {
            platform::CellGrid g(30, 80);
            platform::ScreenLayout layout;
            platform::RenderScreen(g, platform::MenuTrack{}, &layout);
            g_controller->SetLayout(layout);
            // The main window's close button: disabled under the dialog.
            g_controller->HandleMouse(MouseInput{0, 77, MouseAction::Press});
            for (int r = 0; r < g.Rows(); ++r) {
                size_t at = g.RowText(r).find("( ) One");
                if (at != std::string::npos) {
                    g_controller->HandleMouse(
                        MouseInput{r, static_cast<int>(at) + 4, MouseAction::Press});
                }
                at = g.RowText(r).find("[ Ok ]");
                if (at != std::string::npos) {
                    g_controller->HandleMouse(
                        MouseInput{r, static_cast<int>(at) + 2, MouseAction::Press});
                }
            }
            return 1;
        }
        case WM_COMMAND:
            g_clicks.push_back("command " + std::to_string(wParam) +
                               (IsDlgButtonChecked(dlg, 10) ? " one checked" : ""));
            if (wParam == IDOK) {
                EndDialog(dlg, IDOK);
            }
            return 1;
        case WM_CLOSE:
            g_clicks.push_back("close");
            return 0;
        default:
            return 0;
    }
}

TEST_F(TerminalControllerTest, ClicksOnDialogButtonsGoThroughTheDialog) {
    g_controller = &controller;
    g_clicks.clear();
    ASSERT_EQ(DialogBox(instance, "TESTDLG", main, &ClickingDlgProc), IDOK);
    EXPECT_EQ(g_clicks, (Strings{"command 10 one checked", "command 1 one checked"}));
    EXPECT_EQ(Posted(), Strings{});  // no close for the main window
    g_controller = nullptr;
}

// In a dialog, Alt+letter and plain keys reach the dialog's keyboard.
BOOL KeyedDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            PostMessage(dlg, WM_USER, 0, 0);
            return 1;
        case WM_USER:
            // Down moves within the radio group and checks Two; Alt+C is
            // the Cancel button's mnemonic.
            for (const InputEvent& e : platform::TranslateKeys({KEY_DOWN, 27, 'c'})) {
                g_controller->HandleKey(e);
            }
            return 1;
        case WM_COMMAND:
            g_clicks.push_back("command " + std::to_string(wParam) +
                               (IsDlgButtonChecked(dlg, 11) ? " two checked" : ""));
            if (wParam == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
            }
            return 1;
        default:
            return 0;
    }
}

TEST_F(TerminalControllerTest, KeysInADialogUseItsMnemonicsAndGroups) {
    g_controller = &controller;
    g_clicks.clear();
    ASSERT_EQ(DialogBox(instance, "TESTDLG", main, &KeyedDlgProc), IDCANCEL);
    EXPECT_EQ(g_clicks, (Strings{"command 11 two checked", "command 2 two checked"}));
    g_controller = nullptr;
}

}  // namespace
