// What other platform services need from the window system itself.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win_types.h"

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

}  // namespace platform
