// A transfer's progress, for the front-ends' status line: the full-screen
// front-end's bottom line, the console's one line on a terminal's standard
// error. It adds to the pane and the title, which stay as they are.
#pragma once

#include "platform/api/win_types.h"

// A line of the transfer through `file` (the file being sent or received,
// named `name` for the user) is done: it took `fileBytes` bytes of the file.
// The progress ends when the file is closed.
void NoteTransferLine(HFILE file, LPCSTR name, BOOL transmit, DWORD fileBytes);
