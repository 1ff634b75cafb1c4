// What the front-ends and the other platform parts read of the windows.
#include <algorithm>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/winsys_internal.h"

using platform::detail::FindWindowRecord;
using platform::detail::Window;

namespace platform {

// Hands out copies of what the window table holds, so callers can keep them while windows come and
// go. A listed handle may be dead by the time it is used, and ViewWindow then returns false.
// Rectangles, focus and visibility through the ancestors are worked out afresh at each call.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> result;
    for (HWND h : detail::WindowOrder()) {
        Window* w = FindWindowRecord(h);
        if (w && w->parent == 0) {
            result.push_back(h);
        }
    }
    return result;
}

std::vector<HWND> AllWindows() {
    return detail::WindowOrder();
}

std::vector<HWND> ChildWindows(HWND parent) {
    return detail::ChildrenOf(parent);
}

bool ViewWindow(HWND hwnd, WindowView* view) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !view) {
        return false;
    }
    view->hwnd = hwnd;
    view->parent = w->parent;
    view->owner = w->owner;
    view->className = w->className;
    view->text = w->text;
    view->style = w->style;
    view->id = w->id;
    view->windowRect = detail::CurrentWindowRect(*w);
    view->clientRect = detail::ClientScreenRect(*w);
    view->visible = w->visible;
    view->onScreen = IsWindowVisible(hwnd) != 0;
    // Two separate things can disable a window, the enabled flag and the WS_DISABLED style, and
    // either is enough.
    view->enabled = w->enabled && !(w->style & WS_DISABLED);
    view->focused = GetFocus() == hwnd;
    view->state = w->state;
    view->menu = w->parent == 0 ? w->menu : 0;
    view->icon = w->icon;
    view->isDialog = w->isDialog;
    view->checkState = w->check;
    return true;
}

RECT ScreenRect() {
    RECT r = CurrentFrontEnd().ScreenRect();
    // A reversed rectangle becomes an empty one: left 0 with right -5 gives right 0, so widths
    // taken from it are not negative.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

}  // namespace platform
