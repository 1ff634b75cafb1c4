// The user's moves, sizes and show-state changes, carried out when their
// messages are dispatched; and the fitting of windows to a screen that is
// smaller than they are.
#include <algorithm>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {

// Turns placement requests into calls on the window functions. DefWindowProc hands its messages to
// UserPlacementMessage first, which answers system commands, moves, sizes and screen changes
// through ShowWindow, SetWindowPos, SendMessage and RefitToScreen. FitToScreen computes where a
// window shows on a small screen without touching its stored placement, so a larger screen brings
// the old place back.
RECT FitToScreen(const RECT& r, const RECT& screen) {
    long screenWidth = screen.right - screen.left;
    long screenHeight = screen.bottom - screen.top;
    long width = std::min<long>(r.right - r.left, screenWidth);
    long height = std::min<long>(r.bottom - r.top, screenHeight);
    // The size is cut first, so the upper bound never falls below the lower one, which clamp
    // requires. On a screen from 0 to 640, a window at 600 and 200 wide moves to 440.
    long left = std::clamp<long>(r.left, screen.left, screen.right - width);
    long top = std::clamp<long>(r.top, screen.top, screen.bottom - height);
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top),
                static_cast<int16_t>(left + width), static_cast<int16_t>(top + height)};
}

// The placement has not changed, but its fitted size may have, so the program gets a WM_SIZE
// either way.
void RefitToScreen(HWND hwnd) {
    if (FindWindowRecord(hwnd) != nullptr) {
        Changed(hwnd);
        SendSize(hwnd);
    }
}

bool UserPlacementMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (msg) {
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command and are masked off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    return true;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
                    return true;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    return true;
                case SC_CLOSE:
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    return true;
                default:
                    // Other system commands count as handled and do nothing.
                    return true;
            }
        case kMsgPlaceWindow: {
            // lParam carries either a position or a size, and SWP_NOSIZE in wParam tells which.
            // The cast to 16 bits keeps negative positions: 0xFFF6 is -10.
            auto a = static_cast<int16_t>(LOWORD(lParam));
            auto b = static_cast<int16_t>(HIWORD(lParam));
            if (wParam & SWP_NOSIZE) {
                SetWindowPos(hwnd, 0, a, b, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            } else {
                SetWindowPos(hwnd, 0, 0, 0, a, b, SWP_NOMOVE | SWP_NOZORDER);
            }
            return true;
        }
        case kMsgScreenChanged:
            RefitToScreen(hwnd);
            return true;
        default:
            return false;
    }
}

}  // namespace platform::detail

namespace platform {

// Posted, not sent, so each window refits when the message loop reaches it.
void PostScreenChanged() {
    for (HWND h : TopLevelWindows()) {
        PostMessage(h, kMsgScreenChanged, 0, 0);
    }
}

}  // namespace platform
