// A fresh program for the tests of the command line and the connection:
// state record at its start values, scripted serial port, fresh window
// system with the main window and the pane created, and an empty settings
// directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "platform/frontend.h"
#include "platform/resource_api.h"
#include "platform/window_api.h"
#include "resources/resource_ids.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/fakes/scripted_frontend.h"
#include "ui/main_window.h"

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App = AppState{};
        scripted_comm::Reset();
        platform::ResetWindowSystem();

        char dirTemplate[] = "/tmp/tavro-link-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        settingsDir_ = dirTemplate;
        setenv("TAVRO_DIR", settingsDir_.c_str(), 1);

        HINSTANCE instance = platform::RegisterInstance(&TavroResources);
        ASSERT_EQ(InitWindows(instance, 0), 1);
    }

    void TearDown() override {
        platform::ResetWindowSystem();
        unsetenv("TAVRO_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(settingsDir_, ignored);
    }

    // Takes every waiting message off the queue without dispatching it and
    // returns the WM_COMMAND ones as (wParam, lParam), in order.
    static std::vector<std::pair<WORD, LPARAM>> DrainCommands() {
        std::vector<std::pair<WORD, LPARAM>> commands;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_COMMAND) {
                commands.emplace_back(msg.wParam, msg.lParam);
            }
        }
        return commands;
    }

    // Runs every waiting message through the main window, as the loop does.
    static void PumpMessages() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    static std::string PaneText() {
        static char text[32000];
        GetWindowText(App.hWndEdit, text, sizeof text);
        return text;
    }

    static std::string MainTitle() {
        char title[128];
        GetWindowText(App.hWndMain, title, sizeof title);
        return title;
    }

    // MF_CHECKED / MF_GRAYED / MF_DISABLED bits of a menu item.
    static int16_t ItemState(UINT id) {
        return GetMenuState(GetMenu(App.hWndMain), id, MF_BYCOMMAND);
    }

    std::string settingsDir_;
    ScriptedFrontEnd frontEnd_;
};
