// The desktop front-end on SDL's dummy driver: what it paints where, and
// what synthetic desktop events turn into.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/frontend/desktop/desktop_test_support.h"

namespace desktop_test {
namespace {

using terminal_test::kIdConnect;
using terminal_test::kIdOpen;
using terminal_test::kIdSend;

constexpr uint32_t kFace = 0xD4D0C8;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHighlight = 0x000080;

// The desktop window shows the menu bar and the client area; the window
// system's caption and frame are the desktop's.
TEST_F(DesktopTest, WindowShowsTheMenuBarAndThePaneInTheirColours) {
    SDL_Surface* s = Surface(main);
    ASSERT_NE(s, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(fe.WindowOf(main), &w, &h);
    EXPECT_EQ(w, (480 - 2 * platform::kFrameBorder) * fe.Scale());
    // Below the client area: the status line.
    EXPECT_EQ(h, (320 - platform::kCaptionHeight - platform::kFrameBorder + platform::kCellHeight) *
                     fe.Scale());
    // The menu bar is the first row of cells; the pane starts below it.
    EXPECT_EQ(PixelAt(s, w - 2, 1), kFace);
    EXPECT_EQ(PixelAt(s, w / 2, CellH() * 3), kWhite);
    int x, y;
    ASSERT_TRUE(FindText(main, "File", &x, &y));
    EXPECT_LT(y, CellH());
    int left = x - CellW() / 2, top = y - CellH() / 2;
    EXPECT_TRUE(HasInk(s, left, top, CellW(), CellH())) << "no glyph where 'F' is";
    EXPECT_FALSE(HasInk(s, left - CellW(), top, CellW(), CellH())) << "ink before 'F'";
    // The mnemonic's underline runs through the whole cell's width.
    bool underline = false;
    for (int row = top + CellH() / 2; row < top + CellH(); ++row) {
        underline =
            underline || (HasInk(s, left, row, 1, 1) && HasInk(s, left + CellW() - 1, row, 1, 1));
    }
    EXPECT_TRUE(underline);
}

// A click on a menu title opens its drop-down; a click on an item posts its
// command unless the item is grayed.
TEST_F(DesktopTest, ClickOnADropDownItemPostsItsCommand) {
    struct Case {
        const char* title;
        const char* item;
        UINT id;
        bool posts;
    } cases[] = {
        {"File", "Open...", kIdOpen, true},
        {"File", "Send", kIdSend, false},
        {"Options", "Connect", kIdConnect, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        g_received = {};
        int x, y;
        ASSERT_TRUE(FindText(main, c.title, &x, &y));
        Click(main, x, y);
        fe.PaintNow();
        ASSERT_TRUE(FindText(main, c.item, &x, &y)) << "the drop-down is not shown";
        Click(main, x, y);
        Dispatch();
        if (c.posts) {
            ASSERT_EQ(g_received.commands.size(), 1u);
            EXPECT_EQ(g_received.commands[0], c.id);
        } else {
            EXPECT_TRUE(g_received.commands.empty());
            Key(SDLK_ESCAPE);
            Key(SDLK_ESCAPE);
        }
        fe.PaintNow();
        EXPECT_FALSE(FindText(main, "Open...", &x, &y)) << "the drop-down stayed open";
    }
}

// Alt+letter opens the menu with that mnemonic, arrows move, Enter chooses;
// the highlighted item is drawn in the highlight colour.
TEST_F(DesktopTest, KeyboardDrivesTheMenus) {
    Key(SDLK_o, KMOD_LALT);
    fe.PaintNow();
    int x, y;
    ASSERT_TRUE(FindText(main, "Connect", &x, &y));
    EXPECT_EQ(PixelAt(Surface(main), x - CellW() / 2 + 1, y - CellH() / 2 + 1), kHighlight);
    Key(SDLK_DOWN);
    Key(SDLK_UP);
    Key(SDLK_RETURN);
    Dispatch();
    ASSERT_EQ(g_received.commands.size(), 1u);
    EXPECT_EQ(g_received.commands[0], kIdConnect);

    // F10 opens the first menu, Esc closes it again without a command.
    g_received = {};
    Key(SDLK_F10);
    fe.PaintNow();
    EXPECT_TRUE(FindText(main, "Open...", &x, &y));
    Key(SDLK_ESCAPE);
    Key(SDLK_ESCAPE);
    fe.PaintNow();
    EXPECT_FALSE(FindText(main, "Open...", &x, &y));
    EXPECT_TRUE(g_received.commands.empty());
}

// Moves and sizes by the desktop reach the window system (its rectangle
// includes the caption and frame the desktop draws), and the program's own
// placement reaches the desktop.
TEST_F(DesktopTest, PlacementAgreesBothWays) {
    int s = fe.Scale();
    WindowEvent(main, SDL_WINDOWEVENT_MOVED, 200 * s, 120 * s);
    WindowEvent(main, SDL_WINDOWEVENT_SIZE_CHANGED, 400 * s, 240 * s);
    Dispatch();
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 200 - platform::kFrameBorder);
    EXPECT_EQ(r.top, 120 - platform::kCaptionHeight);
    EXPECT_EQ(r.right - r.left, 400 + 2 * platform::kFrameBorder);
    EXPECT_EQ(r.bottom - r.top,
              240 + platform::kCaptionHeight + platform::kFrameBorder - platform::kCellHeight);

    SetWindowPos(main, 0, 64, 48, 320, 200, SWP_NOZORDER);
    fe.PaintNow();
    int x, y, w, h;
    SDL_GetWindowPosition(fe.WindowOf(main), &x, &y);
    SDL_GetWindowSize(fe.WindowOf(main), &w, &h);
    EXPECT_EQ(x, (64 + platform::kFrameBorder) * s);
    EXPECT_EQ(y, (48 + platform::kCaptionHeight) * s);
    EXPECT_EQ(w, (320 - 2 * platform::kFrameBorder) * s);
    EXPECT_EQ(
        h, (200 - platform::kCaptionHeight - platform::kFrameBorder + platform::kCellHeight) * s);
    // The desktop's report of that move changes nothing more.
    Dispatch();
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 64);
    EXPECT_EQ(r.top, 48);
}

TEST_F(DesktopTest, DesktopMinimiseMaximiseAndCloseReachTheWindow) {
    WindowEvent(main, SDL_WINDOWEVENT_MINIMIZED);
    Dispatch();
    EXPECT_TRUE(IsIconic(main));
    WindowEvent(main, SDL_WINDOWEVENT_RESTORED);
    Dispatch();
    EXPECT_FALSE(IsIconic(main));
    WindowEvent(main, SDL_WINDOWEVENT_MAXIMIZED);
    Dispatch();
    EXPECT_TRUE(IsZoomed(main));
    WindowEvent(main, SDL_WINDOWEVENT_RESTORED);
    Dispatch();
    EXPECT_FALSE(IsZoomed(main));
    EXPECT_EQ(g_received.closes, 0);
    WindowEvent(main, SDL_WINDOWEVENT_CLOSE);
    Dispatch();
    EXPECT_EQ(g_received.closes, 1);
}

TEST_F(DesktopTest, TitleFollowsTheWindowText) {
    SetWindowText(main, "Sending notes.txt");
    fe.PaintNow();
    EXPECT_STREQ(SDL_GetWindowTitle(fe.WindowOf(main)), "Sending notes.txt");
}

// The status line at the bottom shows a diagnostic until the next key, a
// transfer's progress, and otherwise the open port's device.
TEST_F(DesktopTest, StatusLineShowsDiagnosticsAndProgress) {
    SDL_Surface* surface = Surface(main);
    int bottom = surface->h - CellH();
    EXPECT_FALSE(HasInk(surface, 0, bottom, surface->w, CellH()));
    fe.Diagnostic("cannot open COM1");
    fe.PaintNow();
    EXPECT_EQ(fe.StatusText(), "cannot open COM1");
    EXPECT_TRUE(HasInk(surface, CellW(), bottom, 4 * CellW(), CellH()));
    EXPECT_EQ(PixelAt(surface, surface->w - 2, bottom + 1), kFace);
    Key(SDLK_DOWN);
    EXPECT_EQ(fe.StatusText(), "");
    platform::TransferProgress progress;
    progress.active = true;
    progress.transmit = true;
    progress.name = "notes.txt";
    progress.lines = 3;
    fe.ProgressChanged(progress);
    EXPECT_EQ(fe.StatusText(), platform::ProgressText(progress));
    // The open port's device, while nothing else is shown.
    fe.PortDeviceChanged("COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI");
    EXPECT_EQ(fe.StatusText(), platform::ProgressText(progress));
    fe.ProgressChanged(platform::TransferProgress{});
    EXPECT_EQ(fe.StatusText(), "COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI");
    fe.PortDeviceChanged("");
    EXPECT_EQ(fe.StatusText(), "");
}

// A disabled window (one a modal dialog disabled) takes no clicks.
TEST_F(DesktopTest, DisabledWindowIgnoresTheMouse) {
    HWND other = CreateWindow("DESKTEST", "Other", WS_OVERLAPPEDWINDOW | WS_DISABLED, 300, 40, 320,
                              200, 0, LoadMenu(instance, "TESTMENU"), instance, nullptr);
    ASSERT_NE(other, 0);
    ShowWindow(other, SW_SHOWNORMAL);
    fe.PaintNow();
    ASSERT_NE(fe.WindowOf(other), nullptr);
    int x, y;
    ASSERT_TRUE(FindText(other, "File", &x, &y));
    Click(other, x, y);
    fe.PaintNow();
    EXPECT_FALSE(FindText(other, "Open...", &x, &y));
    ASSERT_TRUE(FindText(main, "File", &x, &y));
    Click(main, x, y);
    fe.PaintNow();
    EXPECT_TRUE(FindText(main, "Open...", &x, &y));
}

// Keys go to the window the desktop focused, not just the newest one.
TEST_F(DesktopTest, KeysGoToTheFocusedWindow) {
    HWND other = CreateWindow("DESKTEST", "Other", WS_OVERLAPPEDWINDOW, 300, 40, 320, 200, 0,
                              LoadMenu(instance, "TESTMENU"), instance, nullptr);
    ASSERT_NE(other, 0);
    ShowWindow(other, SW_SHOWNORMAL);
    fe.PaintNow();
    for (HWND focused : {main, other, main}) {
        WindowEvent(focused, SDL_WINDOWEVENT_FOCUS_GAINED);
        Key(SDLK_f, KMOD_LALT);
        fe.PaintNow();
        int x, y;
        EXPECT_TRUE(FindText(focused, "Open...", &x, &y)) << (focused == main ? "main" : "other");
        EXPECT_FALSE(FindText(focused == main ? other : main, "Open...", &x, &y));
        Key(SDLK_ESCAPE);
        Key(SDLK_ESCAPE);
    }
}

// The pane: the wheel scrolls it, a drag selects, Ctrl+C copies the
// selection to the desktop's clipboard.
TEST_F(DesktopTest, PaneScrollsSelectsAndCopies) {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    Append(text);
    SendMessage(pane, EM_SETSEL, 0, 0);
    platform::EditScroll(pane, -100, 0);
    fe.PaintNow();
    int x, y;
    ASSERT_TRUE(FindText(main, "line 0", &x, &y));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = WindowId(main);
    wheel.wheel.y = -1;
    wheel.wheel.mouseX = x;
    wheel.wheel.mouseY = y;
    fe.HandleEvent(wheel);
    Dispatch();
    platform::EditView view;
    ASSERT_TRUE(platform::ViewEdit(pane, &view));
    EXPECT_GT(view.firstLine, 0u);
    fe.PaintNow();
    EXPECT_FALSE(FindText(main, "line 0\n", &x, &y));

    // Back to the top, then drag over "ne 1" of the second line.
    platform::EditScroll(pane, -100, 0);
    fe.PaintNow();
    ASSERT_TRUE(FindText(main, "line 1", &x, &y));
    Mouse(main, SDL_MOUSEBUTTONDOWN, x + 2 * CellW(), y);
    Mouse(main, SDL_MOUSEMOTION, x + 6 * CellW(), y, SDL_BUTTON_LMASK);
    Mouse(main, SDL_MOUSEBUTTONUP, x + 6 * CellW(), y);
    Dispatch();
    Key(SDLK_c, KMOD_LCTRL);
    char* copied = SDL_GetClipboardText();
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied, "ne 1");
    SDL_free(copied);
}

}  // namespace
}  // namespace desktop_test
