// Copying text into fixed buffers: cut to fit, always NUL-terminated.
#pragma once

#include <stddef.h>

#include "platform/api/win_types.h"

// Copies src into dst of dstSize bytes, cut to fit. Returns the characters
// copied.
size_t CopyText(LPSTR dst, LPCSTR src, size_t dstSize);

// Appends src to the text in dst of dstSize bytes, cut to fit. Returns the
// length of the text in dst afterwards.
size_t AddText(LPSTR dst, LPCSTR src, size_t dstSize);
