// A fresh program for the tests of the command line and the connection:
// state record at its start values, scripted serial port, fresh window
// system with the main window and the pane created, and an empty settings
// directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "resources/resource_ids.h"
#include "tests/fakes/program_fixture.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/fakes/scripted_frontend.h"
#include "ui/main_window.h"

class LinkFixture : public ProgramFixture {
protected:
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

    // MF_CHECKED / MF_GRAYED / MF_DISABLED bits of a menu item.
    static int16_t ItemState(UINT id) {
        return GetMenuState(GetMenu(App.hWndMain), id, MF_BYCOMMAND);
    }

    ScriptedFrontEnd frontEnd_;
};
