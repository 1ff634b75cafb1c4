// Modal dialogs in the program's window tests: a front-end that can show
// dialogs and plays a script of user input into each one as it appears, and
// a fixture that runs the program's commands with it.
//
// A script posts input (button clicks, keys, Close) into the dialog; the
// dialog's own modal loop then takes it as it would take the user's. Behind
// each script the front-end posts a check to a window of its own: when that
// check has gone round the queue a few times and the dialog is still open,
// the script did not end the dialog, the test fails and the dialog is ended
// with -2, so that a dialog that ignores its input cannot hang the test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/ui/ui_fixture.h"

// What a dialog showed when it appeared, right after WM_INITDIALOG.
struct DialogSeen {
    platform::WindowView dialog;
    std::vector<platform::WindowView> controls;  // in template order
    int16_t focusId = 0;                         // the control with the focus

    // The identifiers of the buttons that are marked, in template order.
    std::vector<int16_t> Marked() const {
        std::vector<int16_t> ids;
        for (const platform::WindowView& c : controls) {
            if (c.checkState != 0) {
                ids.push_back(c.id);
            }
        }
        return ids;
    }
};

#define DIALOG_CHECK_MESSAGE (WM_USER + 0x100)

class DialogFrontEnd : public ScriptedFrontEnd {
public:
    using Script = std::function<void(HWND dialog)>;

    bool canShowDialogs = true;
    // One script per dialog, in the order the dialogs appear. A dialog
    // without a script is given Escape.
    std::deque<Script> scripts;
    std::vector<DialogSeen> seen;
    std::vector<std::string> boxes;  // message boxes: "caption|text|type"
    HWND checkWindow = 0;            // receives DIALOG_CHECK_MESSAGE

    bool CanShowDialogs() override { return canShowDialogs; }

    int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override {
        boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
        EXPECT_EQ(owner, App.hWndMain);
        return IDOK;
    }

    void WindowChanged(HWND hwnd) override {
        platform::WindowView view;
        bool live = platform::ViewWindow(hwnd, &view);
        if (hwnd == open_ && (!live || !view.visible)) {
            open_ = 0;
            return;
        }
        if (!live || !view.isDialog || !view.visible || hwnd == open_) {
            return;
        }
        open_ = hwnd;
        Record(hwnd, view);
        Script script = [](HWND dialog) { PostMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0); };
        if (!scripts.empty()) {
            script = scripts.front();
            scripts.pop_front();
        }
        script(hwnd);
        PostMessage(checkWindow, DIALOG_CHECK_MESSAGE, hwnd, MAKELPARAM(seen.size(), 0));
    }

    // The check for the dialog that appeared as number `serial` (from 1):
    // true when that dialog is still the open one.
    bool StillOpen(HWND dialog, size_t serial) const {
        return dialog == open_ && serial == seen.size();
    }

    // Script steps.
    static void Click(HWND dialog, int16_t id) {
        HWND control = GetDlgItem(dialog, id);
        EXPECT_NE(control, 0) << "no control " << id;
        PostMessage(control, WM_LBUTTONUP, 0, 0);
    }
    static Script Clicks(std::vector<int16_t> ids) {
        return [ids](HWND dialog) {
            for (int16_t id : ids) {
                Click(dialog, id);
            }
        };
    }

private:
    void Record(HWND hwnd, const platform::WindowView& view) {
        DialogSeen s;
        s.dialog = view;
        for (HWND child : platform::ChildWindows(hwnd)) {
            platform::WindowView c;
            if (platform::ViewWindow(child, &c)) {
                s.controls.push_back(c);
                if (c.focused) {
                    s.focusId = c.id;
                }
            }
        }
        seen.push_back(s);
    }

    HWND open_ = 0;
};

// The check behind each script: the dialog must have ended by now.
inline LRESULT DialogCheckWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != DIALOG_CHECK_MESSAGE) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    HWND dialog = static_cast<HWND>(wParam);
    auto* frontEnd = dynamic_cast<DialogFrontEnd*>(&platform::CurrentFrontEnd());
    if (!frontEnd || !frontEnd->StillOpen(dialog, LOWORD(lParam))) {
        return 0;
    }
    // Input may post more input (Close posts Cancel): go round the queue a
    // few times before giving up.
    if (HIWORD(lParam) < 4) {
        PostMessage(hwnd, msg, wParam, MAKELPARAM(LOWORD(lParam), HIWORD(lParam) + 1));
        return 0;
    }
    ADD_FAILURE() << "a dialog is still open after its script";
    EndDialog(dialog, -2);
    return 0;
}

// The program's windows with a front-end that shows dialogs.
class DialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WNDCLASS wc = {};
        wc.lpfnWndProc = DialogCheckWndProc;
        wc.lpszClassName = "DIALOGCHECK";
        ASSERT_TRUE(RegisterClass(&wc));
        dialogs_.checkWindow =
            CreateWindow("DIALOGCHECK", "", 0, 0, 0, 0, 0, 0, 0, TavroInstance(), nullptr);
        ASSERT_NE(dialogs_.checkWindow, 0);
    }

    // Whether the main window exists and takes input: a modal dialog
    // disables its owner while it runs.
    static ::testing::AssertionResult MainWindowEnabled() {
        platform::WindowView main;
        if (!platform::ViewWindow(App.hWndMain, &main)) {
            return ::testing::AssertionFailure() << "no main window";
        }
        if (!main.enabled) {
            return ::testing::AssertionFailure() << "the main window is disabled";
        }
        return ::testing::AssertionSuccess() << "the main window is enabled";
    }

    // Constructed after the fixture's own front-end, so this one is current.
    DialogFrontEnd dialogs_;
};
