// For the files' own sources: the descriptor behind a file handle, where it
// stands, and the end of a transfer's progress when its file closes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/base/unique_fd.h"
#include "platform/frontend/frontend.h"

namespace platform {

// An open file: its descriptor and the descriptor's position, which only
// this slot moves (nothing else reads, writes or seeks the descriptor).
struct OpenHandle {
    UniqueFd fd;
    off_t position = 0;
    // The system's error number of the last failed write, 0 before one.
    int writeError = 0;
};
// The open files, indexed by handle (file_functions.cpp).
std::vector<OpenHandle>& HandleTable();

// The transfer whose progress is shown (transfer_progress.cpp).
struct TrackedTransfer {
    HFILE file = -1;
    DWORD startTick = 0;
    TransferProgress progress;
};
TrackedTransfer& CurrentTransfer();

// The unreadable profiles already reported, once per file and reason
// (profile.cpp).
std::set<std::string>& ReportedUnreadable();

// The descriptor of an open handle, -1 for any other.
int FileDescriptor(HFILE file);
// The file of the transfer in progress was closed: its progress ends.
void EndTransferProgress(HFILE file);
// The position of an open handle, moved by its reads, writes and seeks and
// kept without asking the system; 0 for any other.
uint64_t FilePosition(HFILE file);

}  // namespace platform
