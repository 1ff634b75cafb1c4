// Shared pieces of the terminal front-end tests: a screen of 80 x 30 cells,
// a main window with a menu and a pane, and a small dialog, all drawn into a
// cell grid without a terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/testing/platform_testing.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace terminal_test {

// Popups and the separator carry id 0, so only the leaf items have an id a command can report.
constexpr UINT kIdOpen = 100, kIdSend = 101, kIdExit = 103, kIdConnect = 111, kIdFont = 123;
constexpr int16_t kPaneId = 121;

// The tree is stored flat: an MF_POPUP entry opens a submenu, and the entries after it belong to
// it up to the one with MF_END. E&xit thus closes &File, and &Options follows back on the bar.
// &Help carries both flags because it is the last popup on the bar, with &About... as its whole
// submenu.
inline const platform::MenuItemTemplate kMenuItems[] = {
    {"&File", 0, MF_POPUP},      {"&Open...", kIdOpen, 0},      {"&Send", kIdSend, MF_GRAYED},
    {nullptr, 0, MF_SEPARATOR},  {"E&xit", kIdExit, MF_END},    {"&Options", 0, MF_POPUP},
    {"&Connect", kIdConnect, 0}, {"&Font...", kIdFont, MF_END}, {"&Help", 0, MF_POPUP | MF_END},
    {"&About...", 200, MF_END},
};
inline const platform::MenuTemplate kMenus[] = {{"TESTMENU", kMenuItems}};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP starts a new group, so One and Two form a single radio group that ends where &Ok
// begins. Giving Two the flag would split them.
inline const platform::DialogItemTemplate kDialogItems[] = {
    {"BUTTON", "&Port", 9, 6, 3, 36, 40, kChild | WS_GROUP | BS_GROUPBOX},
    {"BUTTON", "One", 10, 9, 15, 30, 9, kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Two", 11, 9, 24, 30, 9, kChild | BS_AUTORADIOBUTTON},
    {"BUTTON", "&Ok", IDOK, 93, 21, 33, 12, kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Cancel", IDCANCEL, 93, 36, 33, 12, kChild | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON},
    {"STATIC", "Hello", -1, 6, 50, 60, 9, kChild},
};
inline const platform::DialogTemplate kDialogs[] = {
    {"TESTDLG", WS_CAPTION | WS_SYSMENU, 12, 21, 132, 66, "Test Settings", kDialogItems,
     sizeof kDialogItems / sizeof kDialogItems[0]},
};
// The counts of menus and dialogs are written by hand, so a second entry in kMenus or kDialogs
// needs its 1 raised here.
inline const platform::ResourceSet kResources = {kMenus, 1, kDialogs, 1, nullptr, 0, nullptr, 0};

// A front-end for drawing only: 80 x 30 cells, dialogs allowed.
class GridFrontEnd : public platform::FrontEnd {
public:
    bool CanShowDialogs() override { return true; }
    // In pixels: 640 / 80 columns and 480 / 30 rows make a cell 8 x 16. Change it together with
    // the grid and the main window's size.
    RECT ScreenRect() override { return RECT{0, 0, 640, 480}; }
};

inline LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class TerminalTest : public ::testing::Test {
protected:
    GridFrontEnd fe;
    // Rows come first, then columns.
    platform::CellGrid grid{30, 80};
    platform::ScreenLayout layout;
    HINSTANCE instance = 0;
    HWND main = 0;
    HWND pane = 0;

    void SetUp() override {
        platform::ResetPlatform();
        platform::SetFrontEnd(&fe);
        instance = platform::RegisterInstance(&kResources);
        WNDCLASS wc{};
        wc.lpfnWndProc = &MainProc;
        wc.lpszClassName = "TERMTEST";
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_NE(RegisterClass(&wc), 0);
        // The whole screen: frame at rows 0 and 29, columns 0 and 79.
        main = CreateWindow("TERMTEST", "Test Main", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0,
                            LoadMenu(instance, "TESTMENU"), instance, nullptr);
        ASSERT_NE(main, 0);
        RECT client;
        GetClientRect(main, &client);
        // The pane gets the client size once. MainProc does nothing on a resize, so a test that
        // resizes the main window must move the pane itself. For a child window the menu argument
        // carries its id.
        pane = CreateWindow(
            "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 0,
            0, client.right, client.bottom, main, static_cast<HMENU>(kPaneId), instance, nullptr);
        ASSERT_NE(pane, 0);
        ShowWindow(main, SW_SHOWNORMAL);
    }
    void TearDown() override {
        platform::ResetPlatform();
        // The platform holds a pointer to `fe`, which dies with the fixture, so it is cleared
        // here.
        platform::SetFrontEnd(nullptr);
    }

    // Row, ColumnOf and Find read the grid as last drawn, so call this after each change and
    // before them.
    void Render(const platform::MenuTrack& menu = {}) {
        platform::RenderScreen(grid, menu, &layout);
    }
    std::string Row(int row) const { return grid.RowText(row); }
    void Append(const std::string& text) {
        // Start and end both lie past the text, which leaves an empty selection at its end, so the
        // replacement below inserts there.
        SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(64000, 64000));
        SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The column where `text` starts in `row`, or -1.
    int ColumnOf(int row, const std::string& text) const {
        size_t at = Row(row).find(text);
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }
    // The row and column where `text` first shows; row -1 when it does not.
    std::pair<int, int> Find(const std::string& text) const {
        // The topmost row wins, then the leftmost match in it. Text that wraps over two rows is
        // not found.
        for (int r = 0; r < grid.Rows(); ++r) {
            int c = ColumnOf(r, text);
            if (c >= 0) {
                return {r, c};
            }
        }
        return {-1, -1};
    }
};

}  // namespace terminal_test
