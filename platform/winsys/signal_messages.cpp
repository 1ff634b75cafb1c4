// What signals become in the window system: SIGINT and SIGHUP ask every
// top-level window to close, SIGTERM ends the session.
#include "platform/winsys/signal_messages.h"

#include <vector>

#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/winsys/window_internal.h"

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

// Each window hears the end of the session before the loop ends.
void EndSession() {
    for (HWND hwnd : TopLevelWindows()) {
        if (IsWindow(hwnd)) {
            SendMessage(hwnd, WM_ENDSESSION, 1, 0);
        }
    }
    PostQuitMessage(0);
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
