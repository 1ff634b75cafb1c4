// For the files' own sources: the descriptor behind a file handle, and the
// end of a transfer's progress when its file closes.
#pragma once

#include <cstddef>

#include "platform/api/win_types.h"

namespace platform {

// The descriptor of an open handle, -1 for any other.
int FileDescriptor(HFILE file);
// The file of the transfer in progress was closed: its progress ends.
void EndTransferProgress(HFILE file);
// `bytes` were read from `file` (_lread), so the progress knows how far the
// reader is without asking the system on every line.
void NoteFileRead(HFILE file, size_t bytes);

}  // namespace platform
