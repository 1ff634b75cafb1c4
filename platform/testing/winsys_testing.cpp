// The tests' view of the window system: its records read directly, the
// window calls only tests make built on the ones the program uses.
#include "platform/testing/winsys_testing.h"

#include <strings.h>

#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform {
namespace {

// The item `id` of the menu or its submenus; false when there is none.
bool FindMenuItem(HMENU menu, UINT id, MenuItemView* found, int depth = 0) {
    if (depth > 16) {
        return false;
    }
    for (const MenuItemView& item : ViewMenu(menu)) {
        if (item.submenu != 0) {
            if (FindMenuItem(item.submenu, id, found, depth + 1)) {
                return true;
            }
        } else if (!item.separator && item.id == id) {
            *found = item;
            return true;
        }
    }
    return false;
}

}  // namespace

bool MessageWaiting() {
    const detail::Queue& q = detail::Q();
    return q.quit || !q.messages.empty();
}

size_t LiveFontCount() {
    return detail::G().fonts.size();
}

HelpRequest LastHelpRequest() {
    return detail::lastHelpRequest;
}

HWND HelpViewerWindow() {
    // The viewer keeps one window of its class at most.
    for (HWND h : TopLevelWindows()) {
        const detail::Window* w = detail::FindWindowRecord(h);
        if (w && strcasecmp(w->className.c_str(), kHelpWindowClass) == 0) {
            return h;
        }
    }
    return 0;
}

void ScreenChanged() {
    // Normal windows too: one that no longer fits is shown moved or shrunk.
    for (HWND h : TopLevelWindows()) {
        detail::RefitToScreen(h);
    }
}

}  // namespace platform

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG local{};
    MSG* out = msg ? msg : &local;
    while (!PeekMessage(out, hwnd, filterMin, filterMax, PM_REMOVE)) {
    }
    return out->message == WM_QUIT ? 0 : 1;
}

HWND GetParent(HWND hwnd) {
    const platform::detail::Window* w = platform::detail::FindWindowRecord(hwnd);
    if (!w) {
        return 0;
    }
    return w->parent ? w->parent : w->owner;
}

int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t max) {
    if (!buffer || max <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    return static_cast<int16_t>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

LONG_PTR GetWindowLong(HWND hwnd, int16_t index) {
    const platform::detail::Window* w = platform::detail::FindWindowRecord(hwnd);
    if (!w || index != GWL_WNDPROC) {
        return 0;
    }
    return reinterpret_cast<LONG_PTR>(w->proc);
}

int16_t GetMenuState(HMENU menu, UINT id, UINT /*flags*/) {
    platform::MenuItemView item;
    if (!platform::FindMenuItem(menu, id, &item)) {
        return -1;
    }
    return static_cast<int16_t>(item.state & (MF_CHECKED | MF_GRAYED | MF_DISABLED));
}

BOOL CheckRadioButton(HWND dialog, int16_t first, int16_t last, int16_t check) {
    if (!platform::detail::FindWindowRecord(dialog)) {
        return 0;
    }
    for (HWND h : platform::detail::ChildrenOf(dialog)) {
        const platform::detail::Window* w = platform::detail::FindWindowRecord(h);
        if (w && w->id >= first && w->id <= last) {
            SendMessage(h, BM_SETCHECK, w->id == check ? 1 : 0, 0);
        }
    }
    return 1;
}
