// Reading a decimal number from the command line and the settings file.
#pragma once

#include "platform/api/win_types.h"

// What ReadDecimalNumber found.
#define NUMBER_NONE 0          // no digits
#define NUMBER_TAKEN 1         // a number within the range asked for
#define NUMBER_OUT_OF_RANGE 2  // digits, but a number outside that range

// A decimal number as the C library reads one: white space is skipped, an
// optional sign taken, then digits up to the first other character. The
// number is taken (*value set) only when it lies within least..most; a
// number outside, however many digits it has, is never wrapped or cut into
// the range: *value is left as it was. *end, when given, is set past the
// last digit (or to text when there are none).
int16_t ReadDecimalNumber(LPCSTR text, LONG least, LONG most, LONG* value, LPCSTR* end);
