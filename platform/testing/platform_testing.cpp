// The one reset of the platform's state for tests.
#include "platform/testing/platform_testing.h"

#include "platform/winsys/winsys_for_platform.h"

namespace platform {

void ResetPlatform() {
    ResetWindowSystem();
    ResetHelpRequest();
    CloseAllFiles();
    ForgetUnreadableProfiles();
    ForgetTransferProgress();
    ResetSignalsAndActivity();
}

}  // namespace platform
