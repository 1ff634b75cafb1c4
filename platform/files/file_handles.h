// For the files' own sources: the descriptor behind a file handle, and the
// end of a transfer's progress when its file closes.
#pragma once

#include "platform/api/win_types.h"

namespace platform {

// The descriptor of an open handle, -1 for any other.
int FileDescriptor(HFILE file);
// The file of the transfer in progress was closed: its progress ends.
void EndTransferProgress(HFILE file);

}  // namespace platform
