// Shared pieces of the desktop front-end's tests: the front-end on SDL's
// dummy driver (no display server, and unlike the offscreen driver no EGL
// whose libraries leak at exit), a main window with the terminal
// tests' menu and a pane, synthetic SDL events, and pixel probes.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/frontend/desktop/desktop_frontend.h"
#include "platform/testing/platform_testing.h"
#include "tests/platform/frontend/terminal/terminal_test_support.h"

namespace desktop_test {

// 0xRRGGBB of a surface's pixel.
inline uint32_t PixelAt(SDL_Surface* s, int x, int y) {
    // The value for a missing surface or a point outside it has its top byte set, which no real
    // colour here has, so probes may run over an edge.
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) {
        return 0xFFFFFFFFu;
    }
    SDL_LockSurface(s);
    // Rows are stepped by the pitch, not by width times pixel size, because a surface may pad its
    // rows.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    uint32_t raw = 0;
    std::memcpy(&raw, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// Whether any pixel of the box is darker than mid grey (ink of a glyph).
inline bool HasInk(SDL_Surface* s, int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            uint32_t p = PixelAt(s, i, j);
            // Blue is left out of the test, so the dark blue 0x000080 counts as ink just as black
            // does, while the face colour 0xD4D0C8 does not.
            if (p != 0xFFFFFFFFu && ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60) {
                return true;
            }
        }
    }
    return false;
}

struct Received {
    std::vector<UINT> commands;
    int closes = 0;
};
// A window procedure is a plain function with no way to the fixture, so what it sees goes into
// this global. SetUp clears it, and a test that checks several steps clears it again between them.
inline Received g_received;

// WM_CLOSE is counted and swallowed: passed on to DefWindowProc it would destroy the window, and
// the test could not look at it afterwards. The command's id is the low word of wParam.
inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        g_received.commands.push_back(static_cast<UINT>(LOWORD(wParam)));
        return 0;
    }
    if (msg == WM_CLOSE) {
        ++g_received.closes;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DesktopTest : public ::testing::Test {
protected:
    platform::DesktopFrontEnd fe;
    HINSTANCE instance = 0;
    HWND main = 0;
    HWND pane = 0;

    // A failed ASSERT here leaves SetUp early and the test body does not run, but TearDown still
    // does, so it has to cope with a half-built fixture.
    void SetUp() override {
        platform::ResetPlatform();
        g_received = {};
        platform::DesktopOptions options;
        options.drivers = {"dummy"};
        options.needDisplay = false;
        std::string error;
        ASSERT_TRUE(fe.Open(options, &error)) << error;
        // The front-end is installed before the first window is created and removed only in
        // TearDown.
        platform::SetFrontEnd(&fe);
        instance = platform::RegisterInstance(&terminal_test::kResources);
        WNDCLASS wc{};
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = "DESKTEST";
        ASSERT_NE(RegisterClass(&wc), 0);
        main = CreateWindow("DESKTEST", "Test Main", WS_OVERLAPPEDWINDOW, 40, 32, 480, 320, 0,
                            LoadMenu(instance, "TESTMENU"), instance, nullptr);
        ASSERT_NE(main, 0);
        RECT client;
        // The pane takes the client size once. RecordingProc does nothing on WM_SIZE, so the pane
        // keeps this size when a test resizes the main window.
        GetClientRect(main, &client);
        pane = CreateWindow("EDIT", "",
                            WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                            0, 0, client.right, client.bottom, main,
                            static_cast<HMENU>(terminal_test::kPaneId), instance, nullptr);
        ASSERT_NE(pane, 0);
        ShowWindow(main, SW_SHOWNORMAL);
        // Painting is what brings the desktop window into being for the tests: WindowOf is used
        // after a PaintNow, also for the further windows some tests create.
        fe.PaintNow();
        ASSERT_NE(fe.WindowOf(main), nullptr);
    }
    void TearDown() override {
        // The order matters: the platform is reset while the front-end is still installed, then
        // lets go of it, and only then is it closed, so the platform does not keep a pointer to a
        // closed front-end.
        platform::ResetPlatform();
        platform::SetFrontEnd(nullptr);
        fe.Close();
    }

    // SDL owns this surface, so it must not be freed, and a resize of the window makes an earlier
    // pointer invalid.
    SDL_Surface* Surface(HWND hwnd) { return SDL_GetWindowSurface(fe.WindowOf(hwnd)); }
    uint32_t WindowId(HWND hwnd) { return SDL_GetWindowID(fe.WindowOf(hwnd)); }
    int CellW() const { return fe.Painter().CellWidth(); }
    int CellH() const { return fe.Painter().CellHeight(); }

    // Runs the posted messages.
    void Dispatch() {
        MSG msg;
        // PeekMessage returns at once when the queue is empty, where GetMessage would wait for
        // ever. Messages posted by a handler are run in the same call.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    }
    // Where `text` was painted in hwnd's desktop window: the pixel of its
    // first character's cell centre; false when it is not shown.
    bool FindText(HWND hwnd, const std::string& text, int* x, int* y) {
        const platform::CellGrid* grid = fe.GridOf(hwnd);
        // The area is the part of the grid this window shows, with its right and bottom cells
        // included.
        platform::CellRect area = fe.AreaOf(hwnd);
        if (grid == nullptr) {
            return false;
        }
        for (int r = area.top; r <= area.bottom && r < grid->Rows(); ++r) {
            std::string row = grid->RowText(r);
            // A negative left edge would turn into a huge offset when cast to size_t, and nothing
            // would be found, so the search starts at 0 at the least.
            size_t at = row.find(text, static_cast<size_t>(std::max(0, area.left)));
            // Only the first match in a row counts, and only its start has to lie in the area.
            // With cells 8 pixels wide, a match two cells right of the area's left edge gives x =
            // 2 * 8 + 4 = 20.
            if (at != std::string::npos && static_cast<int>(at) <= area.right) {
                *x = (static_cast<int>(at) - area.left) * CellW() + CellW() / 2;
                *y = (r - area.top) * CellH() + CellH() / 2;
                return true;
            }
        }
        return false;
    }
    void Mouse(HWND hwnd, Uint32 type, int x, int y, Uint32 state = 0) {
        SDL_Event e{};
        e.type = type;
        // Motion and button events use different members of SDL's event union. The state, the mask
        // of held buttons, matters for a drag and is ignored for presses and releases.
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = WindowId(hwnd);
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = state;
        } else {
            e.button.windowID = WindowId(hwnd);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        fe.HandleEvent(e);
    }
    // This only hands in the events; a command the click posts reaches RecordingProc with the next
    // Dispatch.
    void Click(HWND hwnd, int x, int y) {
        Mouse(hwnd, SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(hwnd, SDL_MOUSEBUTTONUP, x, y);
    }
    void Key(SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        // The event names the main window whatever has the focus; a test steers keys elsewhere
        // with a focus-gained event first.
        e.key.windowID = WindowId(main);
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        fe.HandleEvent(e);
    }
    // The two values are x and y for a move and width and height for a size change, in desktop
    // pixels, so callers multiply by fe.Scale().
    void WindowEvent(HWND hwnd, Uint8 event, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId(hwnd);
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        fe.HandleEvent(e);
    }
    void Append(const std::string& text) {
        // Start and end are both 64000, far past the tests' text, so the selection is empty at the
        // end and the replacement adds without overwriting. Each must fit in 16 bits.
        SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(64000, 64000));
        SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
};

}  // namespace desktop_test
