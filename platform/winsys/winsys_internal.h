// For the window system's own files only (windows, queue, menus, controls,
// dialogs, EDIT, GDI): the window table and what the parts share.
//
// A Window record lives until its window is destroyed. Code that calls a
// window procedure (which may destroy any window) must not keep a Window*
// across the call: look the handle up again afterwards.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/win_types.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform::detail {

struct Window {
    HWND hwnd = 0;
    std::string className;  // as registered
    WNDPROC proc = nullptr;
    HWND parent = 0;
    HWND owner = 0;
    int16_t id = 0;
    std::string text;
    DWORD style = 0;
    HINSTANCE instance = 0;
    // The normal (restored) rectangle: screen coordinates for a top-level
    // window, the parent's client coordinates for a child.
    RECT rect{};
    ShowState state = ShowState::Normal;
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    HMENU menu = 0;
    HICON icon = 0;
    // Dialogs.
    bool isDialog = false;
    DLGPROC dlgProc = nullptr;
    bool dialogEnded = false;
    int16_t dialogResult = 0;
    // Buttons.
    WORD check = 0;
};

// A registered window class.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;  // empty: no class menu
};

// The class of that name (any case), built-in or registered; nullptr when
// there is none.
const WindowClass* FindClass(LPCSTR name);
void ResetClasses();

// ---- Frame geometry (window_geometry.cpp) -----------------------------------------
struct FrameInsets {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};
// The frame of a top-level window: overlapped windows always have a caption
// and a border; dialogs a border; other popups what their style asks for; a
// menu bar below the caption when it has a menu.
FrameInsets FrameOf(DWORD style, bool isDialog, bool hasMenu);
// The client area inside a window rectangle: never negative.
RECT ClientInside(const RECT& window, const FrameInsets& frame);
// A minimised window shows as its caption in the bottom left corner.
RECT MinimizedRect(const RECT& screen);
// A coordinate kept in 16 bits.
int16_t Clamp16(long v);

// The live windows in creation order.
const std::vector<HWND>& WindowOrder();

// The live window for a handle, or nullptr.
Window* FindWindowRecord(HWND hwnd);
// Live windows whose parent is `parent`, in creation order.
std::vector<HWND> ChildrenOf(HWND parent);

// Geometry, in screen coordinates.
RECT CurrentWindowRect(const Window& w);
RECT ClientScreenRect(const Window& w);
int16_t ClientWidth(const Window& w);
int16_t ClientHeight(const Window& w);

// Tells the front-end that the window needs drawing again.
void Changed(HWND hwnd);
// Sends WM_SIZE with the window's state and client size.
void SendSize(HWND hwnd);

// A rectangle moved and, when it is larger, shrunk so that it lies on the
// screen (its title bar and buttons reachable).
RECT FitToScreen(const RECT& r, const RECT& screen);
// A live window after the screen changed size: drawn again, and told its
// client size (WM_SIZE), which follows from the new screen.
void RefitToScreen(HWND hwnd);
// The user's placement messages (see winsys_for_frontends.h); false for any other
// message.
bool UserPlacementMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The message queue (message_queue.cpp): the posted messages, the quit
// request PostQuitMessage puts ahead of them, and what the last look that
// found it empty saw, so that the next empty look knows whether to sleep.
struct Queue {
    std::deque<MSG> messages;
    bool quit = false;
    int16_t quitCode = 0;
    bool lookedEmpty = false;
    uint64_t activityAtEmptyLook = 0;
    uint64_t waitsAtEmptyLook = 0;
};
Queue& Q();

// The fonts and device contexts handed out (gdi.cpp).
struct Gdi {
    std::map<HFONT, LOGFONT> fonts;
    std::map<HDC, HWND> dcs;
    uint16_t nextFont = 1;
    uint16_t nextDc = 1;
};
Gdi& G();

// Parts of ResetWindowSystem and of window destruction.
void ResetQueue();
void PurgeMessagesFor(HWND hwnd);
void ResetMenus();
void DestroyMenuTree(HMENU menu);
void MenuChanged(HMENU menu);
void ResetGdi();
void ResetEdits();
void EditWindowGone(HWND hwnd);
void ResetIcons();
void ResetHelpViewer();

// The controls of the group a dialog control belongs to (WS_GROUP starts a
// group), in creation order.
std::vector<HWND> ControlGroup(HWND control);

// ---- EDIT ------------------------------------------------------------------------
// The built-in "EDIT" control: a text of bytes with a caret, a selection and
// a scroll position. Lines end in CR LF.
//
// Capacity (the constants are in winsys_for_frontends.h): kEditDefaultCapacity
// characters unless EM_LIMITTEXT sets another (0 means kEditMaxCapacity). An insertion
// (EM_REPLACESEL, typing) that would make the text longer first sends WM_COMMAND(id,
// MAKELPARAM(edit, EN_MAXTEXT)) to the parent, from inside the call; the parent may change the
// control there (empty it, say). Afterwards the text is inserted if it now
// fits, otherwise nothing is inserted. WM_SETTEXT is not limited by the
// capacity, only by kEditMaxCapacity (a longer text is refused with
// EN_ERRSPACE to the parent).
//
// Each change is reported to the front-end as TextRemoved / TextInserted.

// Built-in class procedures.
LRESULT ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// "EDIT" (what subclassing gets back from SetWindowLong).
LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Builds a dialog from a template and runs it modally as DialogBox does;
// the template need not be a program's resource (the common dialogs').
int16_t RunDialog(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC proc);

// The class name of dialog windows.
constexpr const char* kDialogClass = "#32770";

// A free handle for a table of live ones keyed by handle (a map): handles
// count up from `next` and wrap, skipping 0 and live handles, so a freed
// handle comes back only after 65535 others. 0 when every handle is live.
template <typename Map>
uint16_t AllocateHandle(const Map& live, uint16_t& next) {
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        uint16_t h = next;
        next = (next == 0xFFFF) ? 1 : static_cast<uint16_t>(next + 1);
        if (live.find(h) == live.end()) {
            return h;
        }
    }
    return 0;
}

// True when `name` is a real string, not a small integer resource id passed
// as a pointer.
inline bool IsNamePointer(LPCSTR name) {
    return reinterpret_cast<uintptr_t>(name) >= 0x10000;
}

}  // namespace platform::detail

namespace platform {

// The windows without a parent, in creation order.
std::vector<HWND> TopLevelWindows();

}  // namespace platform
