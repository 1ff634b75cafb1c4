// The "BUTTON" and "STATIC" controls of dialogs: push buttons, group boxes,
// automatic radio buttons and static texts.
#include <strings.h>

#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform {
namespace detail {
namespace {

// Gives buttons and static texts their behaviour and turns a click into a WM_COMMAND for the
// parent. Mouse release and the space bar reach ClickControl through ButtonWndProc, and other code
// can call it directly. For an automatic radio button it moves the check within the group before
// the parent hears of the click. The check state lives in the window record, which is looked up by
// handle.
UINT ButtonType(const Window& w) {
    return static_cast<UINT>(w.style & kControlTypeMask);
}

bool IsButton(const Window& w) {
    return strcasecmp(w.className.c_str(), "BUTTON") == 0;
}

// The controls of the group `control` belongs to: a group starts at a
// control with WS_GROUP and runs up to the next one.
std::vector<HWND> GroupOf(HWND control) {
    Window* w = FindWindowRecord(control);
    if (!w || w->parent == 0) {
        return {control};
    }
    std::vector<HWND> siblings = ChildrenOf(w->parent);
    size_t index = 0;
    while (index < siblings.size() && siblings[index] != control) {
        ++index;
    }
    // The search back begins at the control itself, as it may be the one that starts the group.
    // With A and C marked WS_GROUP among A B C D, B gives A B and C gives C D. With no mark before
    // it, the group starts at the first sibling.
    size_t first = index;
    while (first > 0) {
        Window* s = FindWindowRecord(siblings[first]);
        if (s && (s->style & WS_GROUP)) {
            break;
        }
        --first;
    }
    // Starts one past the control, so its own WS_GROUP does not end the group.
    size_t last = index + 1;
    while (last < siblings.size()) {
        Window* s = FindWindowRecord(siblings[last]);
        if (s && (s->style & WS_GROUP)) {
            break;
        }
        ++last;
    }
    return std::vector<HWND>(siblings.begin() + static_cast<long>(first),
                             siblings.begin() + static_cast<long>(last));
}

void SetCheck(HWND hwnd, WORD state) {
    Window* w = FindWindowRecord(hwnd);
    // Changed is called only when the state really differs.
    if (w && w->check != state) {
        w->check = state;
        Changed(hwnd);
    }
}

}  // namespace

std::vector<HWND> ControlGroup(HWND control) {
    return GroupOf(control);
}

LRESULT ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
        case BM_SETCHECK:
            // Sets this button alone; the rest of the group is cleared only by ClickControl.
            SetCheck(hwnd, wParam ? 1 : 0);
            return 0;
        case BM_GETCHECK:
            return w->check;
        case WM_LBUTTONUP:
            ClickControl(hwnd);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                ClickControl(hwnd);
            }
            return 0;
        case WM_CHAR:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace detail

bool ClickControl(HWND control) {
    using namespace detail;
    Window* w = FindWindowRecord(control);
    if (!w || !IsButton(*w) || !w->enabled || (w->style & WS_DISABLED)) {
        return false;
    }
    UINT type = ButtonType(*w);
    if (type == BS_GROUPBOX) {
        return false;
    }
    if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : GroupOf(control)) {
            Window* o = FindWindowRecord(other);
            // The control itself is left out, so a button already checked is not cleared and set
            // again, with two calls of Changed. Other kinds of control in the group keep their
            // state.
            if (other != control && o && IsButton(*o) && ButtonType(*o) == BS_AUTORADIOBUTTON) {
                SetCheck(other, 0);
            }
        }
        SetCheck(control, 1);
    }
    SetFocus(control);
    // Changing the focus can run window procedures that destroy the control, so the earlier
    // pointer may be stale. The click still counts as taken if the record is gone.
    w = FindWindowRecord(control);
    if (!w) {
        return true;
    }
    // Sent last, so a handler that asks with BM_GETCHECK sees the new state.
    SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(control, BN_CLICKED));
    return true;
}

}  // namespace platform
