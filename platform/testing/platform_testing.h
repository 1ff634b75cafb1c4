// For tests only: hooks into the platform's state that no program needs. The
// include check keeps program code and the program's headers away from it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/api/win_types.h"

namespace platform {

// True while a message is waiting in the queue (no wait, no side effect).
bool MessageWaiting();

// Fonts made by CreateFontIndirect and not yet deleted.
size_t LiveFontCount();

// Why the last OpenComm of the serial driver failed: device path, system
// error, hint. Empty after a successful open.
const char* CommLastOpenError();

// The last request WinHelp received, so that what the program asked the help
// viewer for can be seen.
struct HelpRequest {
    unsigned serial = 0;  // requests so far; 0 = none yet
    HWND hwnd = 0;
    std::string file;  // empty for none
    UINT command = 0;
    LPARAM data = 0;
    std::string keyword;  // HELP_PARTIALKEY: the text `data` points to
};
HelpRequest LastHelpRequest();

// Records a signal as the handler would (async-signal-safe).
void RaiseSignalForTest(int signo);

// Every piece of platform state back to where a process starts: the window
// system (windows, queue, classes, menus, fonts, edit controls, icons), the
// last help request, the open files, the settings directory found, the
// signals not yet handled and the activity count. Not touched: the
// front-end (whoever installed it owns it), the registered resources (an
// instance handle lives as long as the process), the waited-on descriptors
// (their owners remove them) and the serial driver (the program's tests
// link a scripted one; its own tests close their ports).
void ResetPlatform();

// The parts of ResetPlatform that lie outside the window system.
void ResetHelpRequest();
void CloseAllFiles();
void ForgetUnreadableProfiles();
void ForgetTransferProgress();
void ResetSignalsAndActivity();

}  // namespace platform
