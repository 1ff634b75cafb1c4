// A fresh program for each window test: empty state record, scripted serial
// port, fresh window system, a temporary settings directory, the windows
// made by InitWindows with the program's resources, and a front-end that
// answers from scripts (file names, retry/cancel, fonts).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "platform/api/file_api.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "resources/resource_ids.h"
#include "tests/fakes/program_fixture.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/fakes/scripted_frontend.h"
#include "ui/display_pane.h"
#include "ui/main_window.h"

// What Connect writes into the pane.
inline std::string Opened(int id) {
    return "\r\n --- Communications port opened: COM" + std::to_string(id + 1) + " (/dev/ttyS" +
           std::to_string(id) + "). ---\r\n\r\n";
}
inline constexpr char kClosed[] = "\r\n --- Communications port closed. ---\r\n\r\n";
inline constexpr char kOpenError[] = "\r\n --- Error opening communications port. ---\r\n\r\n";

// The scripted front-end, with answers for the font dialog as well.
class UiFrontEnd : public ScriptedFrontEnd {
public:
    // One answer per dialog: a font means OK with that choice, nullopt Cancel.
    std::deque<std::optional<LOGFONT>> fontAnswers;
    // Each font dialog's record and the LOGFONT it started from.
    std::vector<CHOOSEFONT> fontRecords;
    std::vector<LOGFONT> fontStarts;

    bool AskFont(CHOOSEFONT* cf) override {
        fontRecords.push_back(*cf);
        fontStarts.push_back(*cf->lpLogFont);
        if (fontAnswers.empty()) {
            return false;
        }
        std::optional<LOGFONT> answer = fontAnswers.front();
        fontAnswers.pop_front();
        if (!answer) {
            return false;
        }
        *cf->lpLogFont = *answer;
        return true;
    }
};

class UiTest : public ProgramFixture {
protected:
    // Shows both windows at a size of their own and fits the pane, as
    // start-up does.
    void ShowWindows() {
        SetWindowPos(App.hWndMain, 0, 16, 32, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(App.hWndMain, SW_SHOWNORMAL);
        ShowWindow(App.hWndEdit, SW_SHOWNORMAL);
        PaneFitToClient();
    }

    // Handles everything queued, as the message loop would.
    void DispatchQueued() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitSeen_ = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    LRESULT Command(WPARAM id, LPARAM lParam = 0) {
        return SendMessage(App.hWndMain, WM_COMMAND, id, lParam);
    }

    // The pane's selection as (start, end).
    std::pair<int, int> Selection() const {
        platform::EditView view;
        if (!platform::ViewEdit(App.hWndEdit, &view)) {
            return {-1, -1};
        }
        return {static_cast<int>(view.selStart), static_cast<int>(view.selEnd)};
    }

    UiFrontEnd frontEnd_;
    bool quitSeen_ = false;
};
