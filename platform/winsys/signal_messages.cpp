// What signals become in the window system: SIGINT and SIGHUP ask every
// top-level window to close, SIGTERM ends the session. Every one of them is
// a posted message: the message loop delivers it between the program's
// steps, never inside the platform call that was waiting when it came.
#include "platform/winsys/signal_messages.h"

#include <vector>

#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/winsys/winsys_internal.h"

namespace platform {
namespace {

// With no window left to ask, the program is ended directly, so an
// interrupt is never lost.
void CloseTopLevelWindows() {
    std::vector<HWND> windows = TopLevelWindows();
    if (windows.empty()) {
        PostQuitMessage(0);
        return;
    }
    for (HWND hwnd : windows) {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    }
}

// Each window hears the end of the session before the loop ends: the quit
// comes behind their WM_ENDSESSION.
void EndSession() {
    for (HWND hwnd : TopLevelWindows()) {
        PostMessage(hwnd, WM_ENDSESSION, 1, 0);
    }
    PostQuitBehindMessages(0);
}

void SignalsToMessages(bool closeWindows, bool endSession) {
    if (closeWindows) {
        CloseTopLevelWindows();
    }
    if (endSession) {
        EndSession();
    }
}

}  // namespace

void InstallSignalMessages() {
    SetSignalPolicy(SignalsToMessages);
}

}  // namespace platform
