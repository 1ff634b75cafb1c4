// For tests only: the window system's state as its tests look at it, and the
// window calls that only tests make (the program never reads a window's
// text, parent, procedure or menu state back). Implemented in
// platform/testing, which only test programs link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/api/win_types.h"
#include "platform/winsys/help_viewer.h"

namespace platform {

// True while a message is waiting in the queue (no wait, no side effect).
bool MessageWaiting();

// Fonts made by CreateFontIndirect and not yet deleted.
size_t LiveFontCount();

// The last request WinHelp received.
HelpRequest LastHelpRequest();

// The help viewer's window while it is open, else 0.
HWND HelpViewerWindow();

// The screen changed size: every top-level window is fitted to it again
// (with WM_SIZE), at once, as the posted kMsgScreenChanged does from the
// message loop.
void ScreenChanged();

}  // namespace platform

// Waits until a message comes (PeekMessage sleeps on every empty look after
// the first) and takes it: 0 for WM_QUIT, else 1.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// The parent of a child window, the owner of an owned one; 0 for others.
HWND GetParent(HWND hwnd);
// Copies up to max - 1 characters of the window's text and a NUL; returns
// the characters copied.
int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t max);
// With GWL_WNDPROC: the window's procedure; 0 for any other index.
LONG_PTR GetWindowLong(HWND hwnd, int16_t index);
// State of an item named by command identifier (in the menu or its
// submenus): MF_CHECKED, MF_GRAYED and MF_DISABLED bits; -1 when the menu has
// no such item.
int16_t GetMenuState(HMENU menu, UINT id, UINT flags);
// Checks the radio button `check` of the dialog's controls first..last and
// clears the others.
BOOL CheckRadioButton(HWND dialog, int16_t first, int16_t last, int16_t check);
