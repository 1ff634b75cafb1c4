// A fresh program for each of the program's tests: the platform's state
// reset, the state record at its start values, the scripted serial port, a
// temporary directory of its own, which is also the settings directory
// (TAVRO_DIR), and the main window and the pane made by InitWindows from the
// program's resources.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "app/app_state.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "resources/resource_ids.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"
#include "ui/main_window.h"

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(InitWindows(TavroInstance(), 0), 1);
    }

    // All of SetUp but the windows, for tests that make their own or run
    // WinMain.
    void StartFresh() {
        platform::ResetPlatform();
        App = AppState{};
        scripted_comm::Reset();

        // A test may start afresh with TearDown and SetUp: a new directory.
        temp_.emplace("tavro-test");
        ASSERT_TRUE(temp_->ok());
        dir_ = temp_->path();
        setenv("TAVRO_DIR", dir_.c_str(), 1);
    }

    void TearDown() override {
        platform::ResetPlatform();
        scripted_comm::Reset();
        unsetenv("TAVRO_DIR");
        temp_.reset();
    }

    // The program's resources registered as its instance.
    static HINSTANCE TavroInstance() {
        static HINSTANCE instance = platform::RegisterInstance(&TavroResources);
        return instance;
    }

    // Runs every waiting message through its window, as the loop does.
    static void PumpMessages() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    static std::string PaneText() {
        static char text[32767];
        text[0] = '\0';
        GetWindowText(App.hWndEdit, text, sizeof text);
        return text;
    }

    static std::string MainTitle() {
        char title[128] = "";
        GetWindowText(App.hWndMain, title, sizeof title);
        return title;
    }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        WriteWholeFile(PathOf(name), bytes);
    }

    std::string ReadFile(const std::string& name) const { return ReadWholeFile(PathOf(name)); }

    std::optional<TempDir> temp_;
    std::string dir_;
};
