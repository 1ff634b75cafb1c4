// Reading a decimal number from the command line and the settings file.
#pragma once

#include "platform/api/win_types.h"

// A decimal number as the C library reads one: white space is skipped, an
// optional sign taken, then digits up to the first other character; no
// digits gives 0. The result is the low 16 bits of the value; an over-long
// number wraps instead of overflowing.
WORD ReadDecimalWord(LPCSTR text);

// The same number, its low 32 bits: the rate of the command line's B
// option, where rates reach millions of bits per second.
DWORD ReadDecimalLong(LPCSTR text);
