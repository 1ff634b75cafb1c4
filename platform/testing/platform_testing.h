// For tests only: hooks into the platform's state that no program needs,
// each service's in its own header here, and the one reset of them all. The
// include check keeps every production folder away from platform/testing;
// its sources are built into libraries only test programs link.
#pragma once

#include "platform/testing/base_testing.h"
#include "platform/testing/files_testing.h"
#include "platform/testing/winsys_testing.h"

namespace platform {

// Every piece of platform state back to where a process starts: the window
// system (windows, queue, classes, menus, fonts, edit controls, icons, the
// help viewer and its last request), the help directories, the open files,
// the unreadable profiles already reported, the transfer whose progress is
// shown, and the signals not yet handled. Not
// touched: the front-end (whoever installed it owns it), the registered
// resources (an instance handle lives as long as the process), the
// waited-on descriptors (their owners remove them) and the serial driver
// (the program's tests link a scripted one; its own tests close their
// ports).
void ResetPlatform();

}  // namespace platform
