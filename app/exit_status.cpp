// The run's exit status, kept in the state record as each outcome comes.
#include "app/exit_status.h"

#include "app/app_state.h"
#include "platform/api/window_api.h"

void RunFailed(int16_t status, LPCSTR why) {
    App.ExitStatus = status;
    if (why != nullptr) {
        OutputDebugString(why);
    }
    if ((App.TransferFlags & TF_EXITONDONE) && !HasScreen()) {
        PostMessage(App.hWndMain, WM_CLOSE, 0, 0);
    }
}

void RunCompleted() {
    App.ExitStatus = EXIT_OK;
    if (App.TransferFlags & TF_EXITONDONE) {
        PostMessage(App.hWndMain, WM_CLOSE, 0, 0);
    }
}
