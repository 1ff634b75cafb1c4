// What other platform services need from the window system itself.
#pragma once

#include <vector>

#include "platform/win_types.h"

namespace platform {

// The windows without a parent, in creation order.
std::vector<HWND> TopLevelWindows();

// True while a message is waiting in the queue (no wait, no side effect).
bool MessageWaiting();

}  // namespace platform
