// The window table: creation and destruction, placement and show states,
// text, focus, subclassing. Classes, frame geometry, icons and the
// front-ends' view are in files of their own.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/list_controls.h"
#include "platform/winsys/winsys_for_platform.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
namespace {

// Keeps the windows in one table keyed by handle and carries out their creation, placement,
// showing, focus, text and destruction. A call typically looks the record up, changes it, reports
// to the front-end through Changed and tells the window through SendMessage. The procedure that
// gets the message may destroy windows, so a record pointer must be looked up again after a send.
// Only the placement is stored; the rectangles on the screen are worked out from it, the state and
// the parents whenever they are asked for.
struct Table {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> order;  // creation order
    HWND nextHandle = 1;
    HWND focus = 0;
};

Table& T() {
    static Table table;
    return table;
}

bool IsTopLevel(const Window& w) {
    return w.parent == 0;
}

// Keeps the flag and the WS_VISIBLE style bit in step; ViewWindow hands out both, so neither
// should be set alone.
void SetVisible(Window& w, bool visible) {
    w.visible = visible;
    if (visible) {
        w.style |= WS_VISIBLE;
    } else {
        w.style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
}

WPARAM SizeCode(ShowState state) {
    if (state == ShowState::Minimized) {
        return SIZE_MINIMIZED;
    }
    return state == ShowState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

}  // namespace

const std::vector<HWND>& WindowOrder() {
    return T().order;
}

// The size is computed at the moment of the call, so state, rectangle and menu must be in place
// before it. A minimized top-level window reports SIZE_MINIMIZED with 0 by 0.
void SendSize(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return;
    }
    SendMessage(hwnd, WM_SIZE, SizeCode(w->state), MAKELPARAM(ClientWidth(*w), ClientHeight(*w)));
}

namespace {

// Takes a window out of the table after its WM_DESTROY.
void RemoveWindow(HWND hwnd) {
    Table& t = T();
    auto it = t.windows.find(hwnd);
    if (it == t.windows.end()) {
        return;
    }
    // The menu goes with its top-level window; a child has a control identifier in place of a
    // menu.
    if (IsTopLevel(*it->second) && it->second->menu != 0) {
        DestroyMenuTree(it->second->menu);
    }
    if (t.focus == hwnd) {
        t.focus = 0;
    }
    EditWindowGone(hwnd);
    ListWindowGone(hwnd);
    PurgeMessagesFor(hwnd);
    t.windows.erase(it);
    t.order.erase(std::remove(t.order.begin(), t.order.end(), hwnd), t.order.end());
    // Reported last, when the record is already erased, so a front-end that asks ViewWindow about
    // the handle gets false.
    Changed(hwnd);
}

}  // namespace

// The table owns the record. Its address stays the same while other windows come and go, because
// the map holds pointers, but it ends when RemoveWindow or ResetWindowSystem erases the entry.
Window* FindWindowRecord(HWND hwnd) {
    if (hwnd == 0) {
        return nullptr;
    }
    auto& windows = T().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// Returns a list of its own, so DestroyWindow can walk it while the table's order shrinks. Parent
// 0 gives an empty list, not the top-level windows.
std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    if (parent == 0) {
        return children;
    }
    for (HWND h : T().order) {
        Window* w = FindWindowRecord(h);
        if (w && w->parent == parent) {
            children.push_back(h);
        }
    }
    return children;
}

// A child's rect is relative to its parent's client area, so this and ClientScreenRect call each
// other up to the top-level window. With the parent's client area starting at (108, 40), a child
// at {10, 5, 60, 25} comes out as {118, 45, 168, 65}.
RECT CurrentWindowRect(const Window& w) {
    if (!IsTopLevel(w)) {
        Window* parent = FindWindowRecord(w.parent);
        if (!parent) {
            return w.rect;
        }
        RECT origin = ClientScreenRect(*parent);
        return RECT{Clamp16(origin.left + w.rect.left), Clamp16(origin.top + w.rect.top),
                    Clamp16(origin.left + w.rect.right), Clamp16(origin.top + w.rect.bottom)};
    }
    // Without a screen a window is only its placement.
    if (!CurrentFrontEnd().HasScreen()) {
        return w.rect;
    }
    switch (w.state) {
        case ShowState::Maximized:
            return ScreenRect();
        case ShowState::Minimized:
            return MinimizedRect(ScreenRect());
        case ShowState::Normal:
            break;
    }
    // A screen smaller than the placement shows the window moved and shrunk
    // onto it; the placement itself stays what the user or program set.
    return FitToScreen(w.rect, ScreenRect());
}

RECT ClientScreenRect(const Window& w) {
    RECT r = CurrentWindowRect(w);
    if (IsTopLevel(w) && w.state == ShowState::Minimized) {
        // An empty client area at the window's corner, which is why WM_SIZE carries zeros;
        // children are still placed from that corner.
        return RECT{r.left, r.top, r.left, r.top};
    }
    if (!IsTopLevel(w)) {
        return ClientInside(r, FrameInsets{});
    }
    return ClientInside(r, FrameOf(w.style, w.className == kDialogClass, w.menu != 0));
}

int16_t ClientWidth(const Window& w) {
    RECT c = ClientScreenRect(w);
    return static_cast<int16_t>(c.right - c.left);
}

int16_t ClientHeight(const Window& w) {
    RECT c = ClientScreenRect(w);
    return static_cast<int16_t>(c.bottom - c.top);
}

void Changed(HWND hwnd) {
    if (hwnd != 0) {
        CurrentFrontEnd().WindowChanged(hwnd);
    }
}

}  // namespace platform::detail

using platform::ShowState;
using platform::detail::Changed;
using platform::detail::FindWindowRecord;
using platform::detail::IsNamePointer;
using platform::detail::Window;

// ---- Classes and windows ------------------------------------------------------

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                  void* param) {
    using namespace platform::detail;
    if (!IsNamePointer(className)) {
        return 0;
    }
    const WindowClass* cls = FindClass(className);
    if (!cls) {
        return 0;
    }
    bool child = (style & WS_CHILD) != 0;
    // A child needs a live parent. For other windows the parent argument only names an owner, and
    // an unknown one is dropped to 0 below.
    if (child && !FindWindowRecord(parent)) {
        return 0;
    }
    HWND hwnd = AllocateHandle(T().windows, T().nextHandle);
    if (hwnd == 0) {
        return 0;
    }

    auto record = std::make_unique<Window>();
    Window& w = *record;
    w.hwnd = hwnd;
    w.className = cls->name;
    w.proc = cls->proc;
    // WS_VISIBLE is held back until WM_CREATE and WM_SIZE have been handled, so the window counts
    // as hidden while its procedure sets it up.
    w.style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w.instance = instance;
    w.text = (IsNamePointer(windowName)) ? windowName : "";
    w.icon = cls->icon;
    if (child) {
        w.parent = parent;
        w.id = static_cast<int16_t>(menuOrId);
    } else {
        w.owner = FindWindowRecord(parent) ? parent : 0;
    }

    RECT screen = platform::ScreenRect();
    long screenW = screen.right - screen.left;
    long screenH = screen.bottom - screen.top;
    long left = x, top = y, cx = width, cy = height;
    // CW_USEDEFAULT in x replaces y as well, and in width it replaces height. On a 640 by 480
    // screen starting at 0, 0 a top-level window lands at 40, 30 and measures 480 by 360; a child
    // gets zeros.
    if (x == CW_USEDEFAULT) {
        left = child ? 0 : screen.left + screenW / 16;
        top = child ? 0 : screen.top + screenH / 16;
    }
    if (width == CW_USEDEFAULT) {
        cx = child ? 0 : screenW * 3 / 4;
        cy = child ? 0 : screenH * 3 / 4;
    }
    cx = std::max(cx, 0L);
    cy = std::max(cy, 0L);
    w.rect = RECT{Clamp16(left), Clamp16(top), Clamp16(left + cx), Clamp16(top + cy)};

    Table& t = T();
    // The record has to be in the table before WM_CREATE, since the calls a procedure makes find
    // the window by its handle.
    t.windows[hwnd] = std::move(record);
    t.order.push_back(hwnd);

    if (!child) {
        Window* rec = FindWindowRecord(hwnd);
        // A menu passed by the caller wins over the class's. The class menu is looked up in the
        // instance that registered the class, and in the caller's only when the class has none.
        if (menuOrId != 0) {
            rec->menu = menuOrId;
        } else if (!cls->menuName.empty()) {
            HINSTANCE menuInstance = cls->instance ? cls->instance : instance;
            rec->menu = LoadMenu(menuInstance, cls->menuName.c_str());
        }
    }

    LRESULT created = SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(param));
    // The procedure may have destroyed the window while handling WM_CREATE. A result of -1 is its
    // way to refuse creation, and the half-made window then goes through the normal destruction.
    if (!FindWindowRecord(hwnd)) {
        return 0;
    }
    if (created == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    SendSize(hwnd);
    // Looked up again because the WM_SIZE handler can destroy the window too.
    Window* rec = FindWindowRecord(hwnd);
    if (!rec) {
        return 0;
    }
    if (style & WS_VISIBLE) {
        SetVisible(*rec, true);
        Changed(hwnd);
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    using namespace platform::detail;
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return 0;
    }
    // Stops a second round when a WM_DESTROY handler, or the destruction of a child or owned
    // window, calls back for the same handle.
    if (w->destroying) {
        return 1;
    }
    w->destroying = true;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // Children and owned windows go after the window itself has heard it.
    for (HWND childHwnd : ChildrenOf(hwnd)) {
        DestroyWindow(childHwnd);
    }
    // The handles are collected first because DestroyWindow changes the order being walked. One
    // that has already gone by its turn does no harm: the call finds no record and returns 0.
    std::vector<HWND> owned;
    for (HWND h : T().order) {
        Window* o = FindWindowRecord(h);
        if (o && o->owner == hwnd) {
            owned.push_back(h);
        }
    }
    for (HWND h : owned) {
        DestroyWindow(h);
    }
    RemoveWindow(hwnd);
    return 1;
}

BOOL IsWindow(HWND hwnd) {
    return FindWindowRecord(hwnd) ? 1 : 0;
}

BOOL ShowWindow(HWND hwnd, int16_t cmdShow) {
    using namespace platform::detail;
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return 0;
    }
    BOOL wasVisible = w->visible ? 1 : 0;
    bool visible = true;
    // Hiding, SW_SHOW and SW_SHOWNA keep the state, so a minimized window that is hidden and shown
    // again is still minimized.
    ShowState state = w->state;
    switch (cmdShow) {
        case SW_HIDE:
            visible = false;
            break;
        case SW_SHOWNORMAL:
        case SW_SHOWNOACTIVATE:
        case SW_RESTORE:
            state = ShowState::Normal;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            state = ShowState::Minimized;
            break;
        case SW_SHOWMAXIMIZED:
            state = ShowState::Maximized;
            break;
        case SW_SHOW:
        case SW_SHOWNA:
            break;
        default:
            return wasVisible;
    }
    // Only top-level windows are minimised or maximised; a child is shown.
    if (!IsTopLevel(*w)) {
        state = ShowState::Normal;
    }
    // Read before the state is written, since the client size is derived from it and could not be
    // compared afterwards.
    int16_t oldWidth = ClientWidth(*w);
    int16_t oldHeight = ClientHeight(*w);
    bool stateChanged = state != w->state;
    bool visibilityChanged = visible != w->visible;
    w->state = state;
    SetVisible(*w, visible);
    if (stateChanged || visibilityChanged) {
        Changed(hwnd);
    }
    if (stateChanged || oldWidth != ClientWidth(*w) || oldHeight != ClientHeight(*w)) {
        // The last use of the window here: its procedure may destroy it, so w must not be touched
        // after this.
        SendSize(hwnd);
    }
    return wasVisible;
}

BOOL SetWindowPos(HWND hwnd, HWND /*insertAfter*/, int16_t x, int16_t y, int16_t cx, int16_t cy,
                  UINT flags) {
    using namespace platform::detail;
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return 0;
    }
    // A minimised or maximised window keeps its state: the new rectangle is
    // the one it returns to.
    RECT r = w->rect;
    // Size and corner are kept apart so that either can change alone: {10, 10, 110, 60} moved to
    // 30, 20 with SWP_NOSIZE becomes {30, 20, 130, 70}.
    long width = r.right - r.left;
    long height = r.bottom - r.top;
    long left = r.left, top = r.top;
    if (!(flags & SWP_NOMOVE)) {
        left = x;
        top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        width = std::max<long>(cx, 0);
        height = std::max<long>(cy, 0);
    }
    // Old and new values are what is shown, not the placement. A maximized window on a screen
    // keeps its shown size here, so it gets no WM_SIZE.
    int16_t oldWidth = ClientWidth(*w);
    int16_t oldHeight = ClientHeight(*w);
    RECT old = CurrentWindowRect(*w);
    w->rect = RECT{Clamp16(left), Clamp16(top), Clamp16(left + width), Clamp16(top + height)};
    RECT now = CurrentWindowRect(*w);
    bool sizeChanged = oldWidth != ClientWidth(*w) || oldHeight != ClientHeight(*w);
    // SWP_NOREDRAW holds the report back only when the shown rectangle stayed the same; a real
    // move or resize is reported anyway.
    if (std::memcmp(&old, &now, sizeof old) != 0 || !(flags & SWP_NOREDRAW)) {
        Changed(hwnd);
    }
    if (sizeChanged) {
        SendSize(hwnd);
    }
    return 1;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !rect) {
        return;
    }
    *rect = RECT{0, 0, platform::detail::ClientWidth(*w), platform::detail::ClientHeight(*w)};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !rect) {
        return;
    }
    // A top-level window in its normal state answers with its placement, so
    // what is saved is where the user left it, not where a smaller screen
    // happens to show it.
    if (w->parent == 0 && w->state == ShowState::Normal) {
        *rect = w->rect;
        return;
    }
    *rect = platform::detail::CurrentWindowRect(*w);
}

BOOL IsIconic(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return (w && w->state == ShowState::Minimized) ? 1 : 0;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return (w && w->state == ShowState::Maximized) ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    // Climbs from the window to its top-level ancestor, and one hidden window on the way makes the
    // answer 0. A missing parent or a chain of more than 64 levels also gives 0, so the loop ends
    // even if parents formed a ring. Being minimized does not count as hidden.
    for (int depth = 0; w && depth < 64; ++depth) {
        if (!w->visible) {
            return 0;
        }
        if (w->parent == 0) {
            return 1;
        }
        w = FindWindowRecord(w->parent);
    }
    return 0;
}

HWND SetFocus(HWND hwnd) {
    using namespace platform::detail;
    Table& t = T();
    HWND previous = FindWindowRecord(t.focus) ? t.focus : 0;
    // An unknown handle leaves the focus where it is.
    if (hwnd != 0 && !FindWindowRecord(hwnd)) {
        return 0;
    }
    if (hwnd == previous) {
        return previous;
    }
    // Set before any message goes out, so GetFocus already names the new window while the old one
    // handles WM_KILLFOCUS.
    t.focus = hwnd;
    if (previous) {
        SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
        Changed(previous);
    }
    // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed the new window;
    // WM_SETFOCUS is then left out.
    if (hwnd && t.focus == hwnd && FindWindowRecord(hwnd)) {
        SendMessage(hwnd, WM_SETFOCUS, previous, 0);
        Changed(hwnd);
    }
    return previous;
}

HWND GetFocus() {
    HWND focus = platform::detail::T().focus;
    return FindWindowRecord(focus) ? focus : 0;
}

// Goes through the window's procedure instead of writing the record, so a control or a subclass
// can handle its text itself. A null text is sent as an empty one.
void SetWindowText(HWND hwnd, LPCSTR text) {
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    using namespace platform::detail;
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return 0;
    }
    // Tried before the switch; when it returns true, its result is the final answer.
    if (LRESULT result;
        platform::detail::UserPlacementMessage(hwnd, msg, wParam, lParam, &result)) {
        return result;
    }
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            w->text = text ? text : "";
            if (IsTopLevel(*w)) {
                // The front-end gets a pointer into this copy, which stays good even if the
                // window's text changes during the call.
                std::string title = w->text;
                platform::CurrentFrontEnd().TitleChanged(hwnd, title.c_str());
            }
            Changed(hwnd);
            return 1;
        }
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) {
                return 0;
            }
            // wParam is the buffer size with the terminator: "Window" read with 4 gives "Win" and
            // returns 3. The test for 0 above keeps this subtraction from wrapping.
            size_t n = std::min<size_t>(w->text.size(), wParam - 1u);
            std::memcpy(out, w->text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        default:
            return 0;
    }
}

// The rectangle is ignored: the window as a whole is reported as changed.
void InvalidateRect(HWND hwnd, const RECT* /*rect*/, BOOL /*erase*/) {
    if (FindWindowRecord(hwnd)) {
        Changed(hwnd);
    }
}

// ---- Subclassing ------------------------------------------------------------------

LONG_PTR SetWindowLong(HWND hwnd, int16_t index, LONG_PTR newLong) {
    Window* w = FindWindowRecord(hwnd);
    // Only the window procedure can be replaced. The old one is returned for the caller to keep
    // and pass to CallWindowProc; 0 means nothing was changed.
    if (!w || index != GWL_WNDPROC || newLong == 0) {
        return 0;
    }
    LONG_PTR old = reinterpret_cast<LONG_PTR>(w->proc);
    w->proc = reinterpret_cast<WNDPROC>(newLong);
    return old;
}

// Runs the given procedure directly and not the window's current one, so a subclass can pass a
// message on without calling itself again.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

namespace platform {

void ResetWindowSystem() {
    detail::Table& t = detail::T();
    // Windows go without messages: the procedures of a program that is
    // being torn down must not run any more.
    t.windows.clear();
    // RemoveWindow is bypassed, so the order and the focus have to be cleared by hand along with
    // the records. nextHandle is left as it stands.
    t.order.clear();
    t.focus = 0;
    detail::ResetClasses();
    detail::ResetQueue();
    detail::ResetMenus();
    detail::ResetGdi();
    detail::ResetEdits();
    detail::ResetLists();
    detail::ResetIcons();
    detail::ResetHelpViewer();
}

}  // namespace platform
