// The terminal's input applied: keys (as the bytes a terminal sends) and
// mouse reports become messages, menu actions and window moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontend/terminal/terminal_input.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "tests/platform/frontend/terminal/decode_keys.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"

namespace {

using namespace terminal_test;
using platform::InputEvent;
using platform::InputKind;
using platform::MouseAction;
using platform::MouseInput;

// What the test dialogs' procedures reach the controller through, and what
// they note of the commands they hear.
platform::TerminalController* g_controller = nullptr;
std::vector<std::string> g_clicks;

class TerminalControllerTest : public TerminalTest {
protected:
    platform::TerminalController controller;

    // Runs the test dialog with `proc` on this controller.
    int16_t RunTestDialog(DLGPROC proc) {
        g_controller = &controller;
        g_clicks.clear();
        int16_t result = DialogBox(instance, "TESTDLG", main, proc);
        g_controller = nullptr;
        return result;
    }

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
    void Mouse(int row, int col, MouseAction action, LPARAM modifiers = 0) {
        MouseInput m{row, col, action};
        m.modifiers = modifiers;
        controller.HandleMouse(m);
    }
    // Keys as a terminal sends them.
    void Keys(const std::string& bytes) {
        for (const InputEvent& e : terminal_test::DecodeKeys(bytes)) {
            controller.Handle(e);
        }
        Draw();
    }
    // Dispatches what input posted (moves, sizes, show-state changes), then
    // draws again.
    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
        Draw();
    }
    RECT WindowRect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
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
                    out.push_back("key " + std::to_string(msg.wParam) +
                                  (msg.lParam & platform::kKeyShift ? " shift" : "") +
                                  (msg.lParam & platform::kKeyControl ? " ctrl" : "") + to);
                    break;
                case WM_SYSCOMMAND:
                    out.push_back("syscommand " + std::to_string(msg.wParam) + to);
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
    Keys("a\r\x1b[A");
    EXPECT_EQ(Posted(),
              (Strings{"char 97 to pane", "key 13 to pane", "char 13 to pane", "key 38 to pane"}));
}

TEST_F(TerminalControllerTest, F10OpensTheMenuAndArrowsEnterChoose) {
    Draw();
    Keys("\x1b[21~");
    EXPECT_EQ(controller.Menu().window, main);
    EXPECT_EQ(controller.Menu().title, 0);
    EXPECT_TRUE(controller.Menu().dropped);
    EXPECT_NE(grid.Text().find("Open..."), std::string::npos);

    // Down skips the separator; Send is grayed: Enter on it does nothing.
    Keys("\x1b[B");
    EXPECT_EQ(controller.Menu().item, 1);
    Keys("\r");
    EXPECT_EQ(controller.Menu().window, main);
    Keys("\x1b[B");
    EXPECT_EQ(controller.Menu().item, 3);
    Keys("\x1b[C");
    EXPECT_EQ(controller.Menu().title, 1);
    EXPECT_NE(grid.Text().find("Connect"), std::string::npos);
    Keys("\x1b[D");
    EXPECT_EQ(controller.Menu().title, 0);
    // Left of the first menu is the system menu, and right of it the first.
    Keys("\x1b[D");
    EXPECT_TRUE(controller.Menu().system);
    Keys("\x1b[C");
    EXPECT_EQ(controller.Menu().title, 0);
    Keys("\x1b[A\r");  // up from Open wraps to Exit
    EXPECT_EQ(controller.Menu().window, 0);
    // Nothing reached the window while the menu had the keys.
    EXPECT_EQ(Posted(), (Strings{"command 103"}));
}

TEST_F(TerminalControllerTest, EscapeClosesAndMnemonicsChoose) {
    Draw();
    Keys("\x1bo");  // Alt+O opens Options
    EXPECT_EQ(controller.Menu().title, 1);
    Keys("\x1b");
    EXPECT_EQ(controller.Menu().window, 0);
    EXPECT_EQ(grid.Text().find("Connect"), std::string::npos);
    Keys(
        "\x1b"
        "fx");  // Alt+F, then x for Exit
    EXPECT_EQ(Posted(), (Strings{"command 103"}));
}

// Alt+letter opens the menu with that mnemonic and does nothing else: there
// is no accelerator table, so no item runs from the menu bar's closed state.
TEST_F(TerminalControllerTest, AltLetterOnlyOpensMenus) {
    const struct {
        const char* keys;
        int title;  // the menu open afterwards, -1 none
    } cases[] = {
        {"\x1b"
         "f",
         0},
        {"\x1bO", 1},  // Alt+Shift+O
        {"\x1bh", 2},
        {"\x1bx", -1},  // Exit's letter
        {"\x1b"
         "c",
         -1},           // Connect's
        {"\x1bs", -1},  // Send's (grayed) and Settings'
        {"\x1b"
         "9",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        controller.CloseMenu();
        Draw();
        Keys(c.keys);
        EXPECT_EQ(controller.Menu().window != 0 ? controller.Menu().title : -1, c.title);
        EXPECT_EQ(Posted(), Strings{});
    }
}

TEST_F(TerminalControllerTest, SystemMenuByAltSpaceAndTheCaptionBox) {
    SetWindowPos(main, 0, 80, 64, 400, 240, SWP_NOZORDER);
    Draw();
    Keys("\x1b ");
    ASSERT_TRUE(controller.Menu().system);
    std::string text = grid.Text();
    SCOPED_TRACE(text);
    // Below the caption's box: Restore grayed (the window is normal), the
    // first enabled item highlighted.
    int row = 64 / 16 + 1;
    EXPECT_EQ(Row(row + 1).substr(10, 12), "| Restore   ");
    EXPECT_TRUE(grid.At(row + 1, 12).attr & platform::kAttrDim);
    EXPECT_EQ(Row(row + 2).substr(10, 12), "| Move      ");
    EXPECT_TRUE(grid.At(row + 2, 12).attr & platform::kAttrReverse);
    EXPECT_NE(text.find("Minimize"), std::string::npos);
    EXPECT_NE(text.find("Maximize"), std::string::npos);
    EXPECT_NE(text.find("Close"), std::string::npos);
    Keys("x");  // Maximize
    EXPECT_EQ(Posted(), (Strings{"syscommand " + std::to_string(SC_MAXIMIZE)}));
    EXPECT_EQ(controller.Menu().window, 0);

    // A click on the box at the caption's left opens it too; Close posts.
    Draw();
    const platform::HitRegion* box = platform::HitTest(layout, 64 / 16, 80 / 8 + 2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind, platform::HitKind::SystemMenuBox);
    Click(64 / 16, 80 / 8);  // the frame's corner
    ASSERT_TRUE(controller.Menu().system);
    Keys("c");
    EXPECT_EQ(Posted(), (Strings{"syscommand " + std::to_string(SC_CLOSE)}));
}

TEST_F(TerminalControllerTest, SystemMenuCommandsRunThroughTheQueue) {
    SetWindowPos(main, 0, 80, 64, 400, 240, SWP_NOZORDER);
    Draw();
    Keys("\x1b n");                // Alt+Space, Minimize
    EXPECT_FALSE(IsIconic(main));  // not before the message is dispatched
    Pump();
    EXPECT_TRUE(IsIconic(main));
    // Minimised: F10 and Alt+letter open the system menu, drawn above the
    // caption strip; Enter on the window restores it.
    Keys("\x1b[21~");
    ASSERT_TRUE(controller.Menu().system);
    EXPECT_NE(Row(21).find("Restore"), std::string::npos) << grid.Text();
    Keys("\x1b");
    Keys("\x1bh");
    ASSERT_TRUE(controller.Menu().system);
    Keys("\x1b");
    Keys("\r");
    EXPECT_EQ(Posted(), (Strings{"syscommand " + std::to_string(SC_RESTORE)}));
    ShowWindow(main, SW_RESTORE);
    Keys("\x1b x");
    Pump();
    EXPECT_TRUE(IsZoomed(main));
    Keys("\x1b r");
    Pump();
    EXPECT_FALSE(IsZoomed(main));
    RECT r = WindowRect(main);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.right, 480);
}

TEST_F(TerminalControllerTest, MoveAndSizeWithTheKeyboard) {
    SetWindowPos(main, 0, 80, 64, 400, 240, SWP_NOZORDER);
    Draw();
    // Move: three cells right, two down, Enter keeps it.
    Keys("\x1b m");
    EXPECT_EQ(controller.Tracking(), main);
    Keys("\x1b[C\x1b[C\x1b[C\x1b[B\x1b[B");
    Pump();
    RECT r = WindowRect(main);
    EXPECT_EQ(r.left, 80 + 3 * 8);
    EXPECT_EQ(r.top, 64 + 2 * 16);
    Keys("\r");
    EXPECT_EQ(controller.Tracking(), 0);
    EXPECT_EQ(Posted(), Strings{});  // Enter's character went nowhere

    // Size: Esc puts the window back as it was.
    Keys("\x1b s\x1b[D\x1b[D\x1b[A");
    Pump();
    r = WindowRect(main);
    EXPECT_EQ(r.right - r.left, 400 - 2 * 8);
    EXPECT_EQ(r.bottom - r.top, 240 - 16);
    EXPECT_EQ(r.left, 104);
    Keys("\x1b");
    Pump();
    r = WindowRect(main);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 240);
    EXPECT_EQ(controller.Tracking(), 0);

    // Never smaller than the caption's buttons and a line.
    Keys("\x1b s");
    for (int i = 0; i < 60; ++i) {
        Keys("\x1b[D\x1b[A");
    }
    Keys("\r");
    Pump();
    r = WindowRect(main);
    EXPECT_EQ(r.right - r.left, 20 * 8);
    EXPECT_EQ(r.bottom - r.top, 4 * 16);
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
    EXPECT_EQ(Posted(), (Strings{"syscommand " + std::to_string(SC_CLOSE)}));

    Click(0, 74);  // maximise
    Pump();
    EXPECT_TRUE(IsZoomed(main));
    Click(0, 74);  // restore
    Pump();
    EXPECT_FALSE(IsZoomed(main));
    Click(0, 71);  // minimise
    Pump();
    EXPECT_TRUE(IsIconic(main));
    Click(29, 2);  // the caption strip restores it
    Pump();
    EXPECT_FALSE(IsIconic(main));

    // Size from the bottom-right corner, then move by the caption: the
    // window follows the pointer as it goes, not only on release.
    SetWindowPos(main, 0, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    Draw();
    Mouse(14, 39, MouseAction::Press);
    Mouse(19, 49, MouseAction::Move);
    Pump();
    RECT r = WindowRect(main);
    EXPECT_EQ(r.right - r.left, 320 + 10 * 8);
    EXPECT_EQ(r.bottom - r.top, 240 + 5 * 16);
    Mouse(20, 59, MouseAction::Release);
    Pump();
    r = WindowRect(main);
    EXPECT_EQ(r.right - r.left, 320 + 20 * 8);
    EXPECT_EQ(r.bottom - r.top, 240 + 6 * 16);
    Mouse(0, 10, MouseAction::Press);
    Mouse(2, 12, MouseAction::Move);
    Pump();
    EXPECT_EQ(WindowRect(main).left, 2 * 8);
    Mouse(3, 15, MouseAction::Move);
    Mouse(3, 15, MouseAction::Release);
    Pump();
    r = WindowRect(main);
    EXPECT_EQ(r.left, 5 * 8);
    EXPECT_EQ(r.top, 3 * 16);
}

// The whole path from a terminal's bytes: a drag in the pane selects, and
// Ctrl+C copies the selection; with none it asks the program to close.
TEST_F(TerminalControllerTest, SelectAndCopyFromThePane) {
    Append("first line\r\nsecond line\r\n");
    SetFocus(pane);
    Draw();
    // Press on "line" of the first row (row 2, column 7), drag to row 3
    // column 7, release: SGR reports with button-event motion.
    Keys("\x1b[<0;8;3M\x1b[<32;9;4M\x1b[<32;8;4M\x1b[<0;8;4m");
    Pump();
    Keys("\x03");
    EXPECT_EQ(controller.TakeCopied(), "line\nsecond");
    EXPECT_FALSE(controller.TakeInterrupt());
    EXPECT_EQ(Posted(), Strings{});  // Ctrl+C did not reach the pane

    // Shift+arrows select from the keyboard; Ctrl+Insert copies.
    Keys("\x1b[1;5H\x1b[1;2C\x1b[1;2C");
    EXPECT_EQ(Posted(),
              (Strings{"key 36 ctrl to pane", "key 39 shift to pane", "key 39 shift to pane"}));
    Keys("\x1b[1;5H\x1b[1;2C\x1b[1;2C");
    Pump();
    Keys("\x1b[2;5~");
    EXPECT_EQ(controller.TakeCopied(), "fi");

    // Shift+click extends the selection to the click.
    Keys("\x1b[<4;4;4M\x1b[<4;4;4m");
    Pump();
    Keys("\x1b[2;5~");
    EXPECT_EQ(controller.TakeCopied(), "first line\nse");

    // Nothing selected: Ctrl+C is the interrupt, Ctrl+Insert nothing.
    Keys("\x1b[1;5F");
    Pump();
    Keys("\x1b[2;5~");
    EXPECT_EQ(controller.TakeCopied(), "");
    EXPECT_FALSE(controller.TakeInterrupt());
    Keys("\x03");
    EXPECT_TRUE(controller.TakeInterrupt());
    EXPECT_FALSE(controller.TakeInterrupt());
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

// Notes a command the test dialog heard, with its radio buttons' states;
// the command `last` ends the dialog.
BOOL NoteDialogCommand(HWND dlg, WPARAM command, WPARAM last) {
    g_clicks.push_back("command " + std::to_string(command) +
                       (IsDlgButtonChecked(dlg, 10) ? " one checked" : "") +
                       (IsDlgButtonChecked(dlg, 11) ? " two checked" : ""));
    if (command == last) {
        EndDialog(dlg, static_cast<int16_t>(last));
    }
    return 1;
}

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
            return NoteDialogCommand(dlg, wParam, IDOK);
        case WM_CLOSE:
            g_clicks.push_back("close");
            return 0;
        default:
            return 0;
    }
}

TEST_F(TerminalControllerTest, ClicksOnDialogButtonsGoThroughTheDialog) {
    ASSERT_EQ(RunTestDialog(&ClickingDlgProc), IDOK);
    EXPECT_EQ(g_clicks, (Strings{"command 10 one checked", "command 1 one checked"}));
    EXPECT_EQ(Posted(), Strings{});  // no close for the main window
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
            for (const InputEvent& e : terminal_test::DecodeKeys("\x1b[B\x1b"
                                                                 "c")) {
                g_controller->Handle(e);
            }
            return 1;
        case WM_COMMAND:
            return NoteDialogCommand(dlg, wParam, IDCANCEL);
        default:
            return 0;
    }
}

TEST_F(TerminalControllerTest, KeysInADialogUseItsMnemonicsAndGroups) {
    ASSERT_EQ(RunTestDialog(&KeyedDlgProc), IDCANCEL);
    EXPECT_EQ(g_clicks, (Strings{"command 11 two checked", "command 2 two checked"}));
}

}  // namespace
