// The Open dialog in the full-screen front-end: drawn into the cell grid
// (the two lists, the filter, the status line) and driven by the clicks the
// terminal turns into messages: a file into the name, the filter dropped
// and another one taken, a folder double-clicked, OK.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <string>

#include "platform/frontend/terminal/terminal_input.h"
#include "platform/winsys/file_dialog.h"
#include "tests/fakes/driven_clock.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"
#include "tests/support/file_record.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

using namespace terminal_test;

constexpr UINT kStep = WM_USER + 500;

std::deque<std::function<void()>> g_steps;

LRESULT StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kStep) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    HWND dialog = GetParent(GetFocus());
    platform::WindowView status;
    platform::ViewWindow(GetDlgItem(dialog, platform::kFileStatusId), &status);
    if (status.text.rfind("Reading", 0) == 0) {
        PostMessage(hwnd, kStep, 0, 0);  // each step once the folder is read
        return 0;
    }
    if (g_steps.empty()) {
        // The last step should have ended the dialog.
        ADD_FAILURE() << "the dialog is still open after the last step";
        EndDialog(dialog, IDCANCEL);
        return 0;
    }
    std::function<void()> step = g_steps.front();
    g_steps.pop_front();
    step();
    PostMessage(hwnd, kStep, 0, 0);
    return 0;
}

class FileDialogWindowTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        ASSERT_TRUE(dir.ok());
        for (const char* name : {"notes.txt", "README.TXT", "image.png", ".hidden.txt"}) {
            WriteWholeFile(dir / name, "x\r\n");
        }
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
        WriteWholeFile(dir / "sub" / "inner.txt", "y\r\n");
        WNDCLASS wc{};
        wc.lpfnWndProc = &StepProc;
        wc.lpszClassName = "STEPWND";
        ASSERT_NE(RegisterClass(&wc), 0);
        stepper = CreateWindow("STEPWND", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        ofn = FileRecord(main, path, title, folder);
        ofn.lpstrTitle = "File to Transmit";
    }
    void TearDown() override {
        g_steps.clear();
        TerminalTest::TearDown();
    }

    void Draw() {
        Render();
        controller.SetLayout(layout);
    }
    void Click(const std::string& text, int times = 1) {
        Draw();
        auto [r, c] = Find(text);
        ASSERT_GE(r, 0) << text << " is not on the screen:\n" << grid.Text();
        for (int i = 0; i < times; ++i) {
            controller.HandleMouse({r, c + 1, platform::MouseAction::Press});
            controller.HandleMouse({r, c + 1, platform::MouseAction::Release});
        }
    }
    std::string Name() {
        platform::EditView v;
        platform::ViewEdit(GetDlgItem(GetParent(GetFocus()), platform::kFileNameId), &v);
        return v.text.bytes();
    }

    TempDir dir{"tavro-file-dialog-window"};
    std::string folder = dir.path();
    char path[4096] = "";
    char title[256] = "";
    OPENFILENAME ofn{};
    HWND stepper = 0;
    platform::TerminalController controller;
    DrivenClock clock;  // a double click's two presses come at one tick
};

TEST_F(FileDialogWindowTest, ListsFilesAndFoldersAndTakesClicks) {
    std::string screen;
    g_steps = {
        [&] {
            Draw();
            screen = grid.Text();
            Click("notes.txt");
        },
        [&] {
            EXPECT_EQ(Name(), "notes.txt");
            Click("Text Files (*.TXT)");  // drops the list of filters
        },
        [&] { Click("All Files (*.*)"); },
        [&] {
            Draw();
            EXPECT_GE(Find("image.png").first, 0) << grid.Text();
            Click("sub", 2);
        },
        [&] { Click("inner.txt"); },
        [&] { Click("[ OK ]"); },
    };
    PostMessage(stepper, kStep, 0, 0);
    EXPECT_EQ(GetOpenFileName(&ofn), 1);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(std::string(path), folder + "/sub/inner.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    // What the dialog showed at first: the title, the name field, both
    // lists (no hidden file, no image under Text Files), the filter.
    for (const char* shown :
         {"File to Transmit", "File Name:", "Folders:", "notes.txt", "README.TXT", "..", "sub",
          "List Files of Type:", "Text Files (*.TXT)", "[ OK ]", "[ Cancel ]"}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << " in\n" << screen;
    }
    for (const char* hidden : {".hidden.txt", "image.png"}) {
        EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden << " in\n" << screen;
    }
}

}  // namespace
