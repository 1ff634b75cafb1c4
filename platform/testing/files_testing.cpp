// The files' records put back for the next test.
#include "platform/testing/files_testing.h"

#include "platform/files/file_handles.h"

namespace platform {

void CloseAllFiles() {
    for (size_t i = 0; i < HandleTable().size(); ++i) {
        EndTransferProgress(static_cast<HFILE>(i));
    }
    HandleTable().clear();
}

void ForgetUnreadableProfiles() {
    ReportedUnreadable().clear();
}

void ForgetTransferProgress() {
    CurrentTransfer() = TrackedTransfer{};
}

}  // namespace platform
