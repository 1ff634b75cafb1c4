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

// Copies the name into dst of dstSize bytes; one that does not fit is
// shortened visibly: its start, "..." and its end, which keeps its extension
// (from its last dot), cut between UTF-8 characters. Returns the length.
size_t ShortenName(LPSTR dst, LPCSTR name, size_t dstSize);
