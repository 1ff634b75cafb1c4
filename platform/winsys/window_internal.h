// What other platform services need from the window system itself.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/api/win_types.h"

namespace platform {

// The windows without a parent, in creation order.
std::vector<HWND> TopLevelWindows();

// True while a message is waiting in the queue (no wait, no side effect).
bool MessageWaiting();

// Fonts made by CreateFontIndirect and not yet deleted.
size_t LiveFontCount();
// Copies the LOGFONT of a live font into *out; false (out untouched) for an
// unknown handle.
bool GetFontLogFont(HFONT font, LOGFONT* out);

// Tests: destroys every window, empties the queue, forgets classes, menus
// and fonts, so a test starts from a fresh window system.
void ResetWindowSystem();

}  // namespace platform
