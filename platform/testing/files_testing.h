// For tests only: the files' process-wide records put back as a process
// starts. Implemented in platform/testing, which only test programs link.
#pragma once

namespace platform {

// Closes every open handle (ending its transfer's progress).
void CloseAllFiles();
// Forgets which unreadable profiles were already reported.
void ForgetUnreadableProfiles();
// Forgets the transfer whose progress is shown.
void ForgetTransferProgress();

}  // namespace platform
