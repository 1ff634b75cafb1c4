// For the files' own sources: the descriptor behind a file handle, where it
// stands, and the end of a transfer's progress when its file closes.
#pragma once

#include <cstdint>

#include "platform/api/win_types.h"

namespace platform {

// The descriptor of an open handle, -1 for any other.
int FileDescriptor(HFILE file);
// The file of the transfer in progress was closed: its progress ends.
void EndTransferProgress(HFILE file);
// The position of an open handle, moved by its reads, writes and seeks and
// kept without asking the system; 0 for any other.
uint64_t FilePosition(HFILE file);

}  // namespace platform
