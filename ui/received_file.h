// The file a receive writes into. Received lines never go straight into the
// target: they go to a partial file beside it, the target's name with
// ".part" added, which is locked while the receive holds it. Only when the
// end-of-file frame has arrived does the partial file become the target, so
// a receive that fails or is cut short leaves the target as it was.
#pragma once

#include "platform/api/win_types.h"

// What is added to the target's name to name its partial file.
#define RX_PART_SUFFIX ".part"

// Opens the partial file for the target in FilePath: RxTargetPath and
// RxPartPath get the two names, hRxFile the partial file, empty and locked.
// A FilePath that is a symbolic link names its target: the file the link
// points to (which may not exist yet) is the one replaced or appended to,
// and the link stays; a link to, or a name of, anything but a regular file
// is refused. The target itself is only looked at: when it exists it must
// be a file the program may write. Returns 1 when hRxFile is open; 0 (hRxFile -1, the
// target untouched) when the target cannot be written or the partial file
// cannot be had, for instance because another copy is receiving into it.
int16_t OpenReceivedFile();

// The end-of-file frame has arrived: the lines in the partial file become
// the target. Replacing (TF_APPEND clear), the partial file is renamed over
// the target in one step; appending, its lines are added to the end of the
// target and it is removed. Returns 1 with hRxFile closed (-1). Returns 0
// when the target could not take them: the error text names the partial
// file, which stays open and holds the lines; the target is as it was.
int16_t CompleteReceivedFile();

// Appends the text naming the partial file that keeps the lines of a
// receive that did not complete.
void ShowKeptPartialFile();

// A receive that ends before any line came: its partial file, empty, is
// closed and removed (hRxFile -1), so nothing is left behind. A partial
// file that holds lines stays open as it is.
void DropEmptyPartialFile();
