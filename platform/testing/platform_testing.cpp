// The one reset of the platform's state for tests.
#include "platform/testing/platform_testing.h"

#include "platform/winsys/help_viewer.h"
#include "platform/winsys/signal_messages.h"
#include "platform/winsys/winsys_for_platform.h"

namespace platform {

void ResetPlatform() {
    ResetWindowSystem();
    SetHelpDirectories({});
    CloseAllFiles();
    ForgetUnreadableProfiles();
    ForgetTransferProgress();
    ForgetPendingSignals();
    // Dropping the pending signals took the window system's policy away;
    // the message queue installs it only on its first look in the process.
    InstallSignalMessages();
}

}  // namespace platform
