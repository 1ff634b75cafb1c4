// The program's dialogs as the full-screen terminal draws them: for each
// template, wherever the main window stands, every control shows its whole
// text and none overwrites another control or a group's frame; Tab enters a
// group of option buttons at its checked one.
#include <string>
#include <vector>

#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "tests/support/grid_layout_check.h"
#include "tests/ui/dialog_frontend.h"

namespace {

std::vector<int16_t>* g_focus = nullptr;

// Records the focus control's id each time it gets WM_USER.
LRESULT FocusRecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER && g_focus != nullptr) {
        platform::WindowView v;
        platform::ViewWindow(GetFocus(), &v);
        g_focus->push_back(v.id);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DialogLayoutTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ShowWindows();
    }

    // Opens the dialog of `command` with the main window at `place`, draws
    // the screen while it is open and checks the picture.
    std::string OpenAndCheck(UINT command, const RECT& place) {
        SetWindowPos(App.hWndMain, 0, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER);
        std::string report;
        dialogs_.scripts.push_back([&report](HWND dialog) {
            platform::CellGrid grid(30, 80);
            platform::ScreenLayout layout;
            platform::RenderScreen(grid, platform::MenuTrack{}, &layout);
            std::vector<std::string> problems = layout_check::CheckDialog(grid, layout, dialog);
            if (!problems.empty()) {
                report = layout_check::Join(problems) + grid.Text();
            }
            PostMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        SendMessage(App.hWndMain, WM_COMMAND, command, 0);
        DispatchQueued();
        return report;
    }
};

TEST_F(DialogLayoutTest, EveryTemplateAtSeveralPositions) {
    const struct {
        const char* name;
        UINT command;
    } templates[] = {{"SETTINGSDLG", IDM_SETTINGS}, {"ABOUTBOX", IDM_ABOUT}};
    // Main-window places: the corner, off the cell grid, right and low (the
    // dialog is pushed back onto the screen), and larger than the screen.
    const RECT places[] = {{0, 0, 640, 480},
                           {13, 7, 413, 307},
                           {333, 177, 633, 477},
                           {600, 400, 900, 700},
                           {-50, -30, 700, 520}};
    for (const auto& t : templates) {
        for (const RECT& place : places) {
            SCOPED_TRACE(std::string(t.name) + " with the main window at " +
                         std::to_string(place.left) + "," + std::to_string(place.top));
            size_t before = dialogs_.seen.size();
            EXPECT_EQ(OpenAndCheck(t.command, place), "");
            EXPECT_EQ(dialogs_.seen.size(), before + 1) << "the dialog did not open";
        }
    }
}

TEST_F(DialogLayoutTest, TabEntersARadioGroupAtItsCheckedButton) {
    App.CommDcb.Id = 1;  // Com2
    App.CommDcb.BaudRate = 9600;
    App.CommDcb.Parity = 0;  // None
    App.CommDcb.StopBits = 0;
    WNDCLASS wc = {};
    wc.lpfnWndProc = FocusRecorderProc;
    wc.lpszClassName = "FOCUSRECORDER";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND recorder =
        CreateWindow("FOCUSRECORDER", "", 0, 0, 0, 0, 0, 0, 0, TavroInstance(), nullptr);
    std::vector<int16_t> focus;
    g_focus = &focus;
    // The dialog's own loop takes the keys one by one; the recorder notes
    // the focus between them.
    dialogs_.scripts.push_back([recorder](HWND dialog) {
        for (int i = 0; i < 7; ++i) {
            PostMessage(dialog, WM_KEYDOWN, VK_TAB, 0);
            PostMessage(recorder, WM_USER, 0, 0);
        }
        PostMessage(dialog, WM_KEYDOWN, VK_TAB, platform::kKeyShift);
        PostMessage(recorder, WM_USER, 0, 0);
        PostMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    SendMessage(App.hWndMain, WM_COMMAND, IDM_SETTINGS, 0);
    DispatchQueued();
    // From Com1 (the first tab stop): Connect, Ok, Cancel, the rate group at
    // 9600, the stop group at 1 Bit, the parity group at None (its tab stop
    // is on Odd), round to the port group at Com2; Shift+Tab back to None.
    EXPECT_EQ(focus, (std::vector<int16_t>{IDM_CONNECT, IDOK, IDCANCEL, IDC_BAUD9600, IDC_STOP1,
                                           IDC_NONE, IDC_COM2, IDC_NONE}));
    g_focus = nullptr;
}

}  // namespace
