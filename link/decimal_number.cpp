/*
 * Turns decimal text into a bounded number in one forward pass, gathering the digits as a
 * magnitude and applying sign and range afterwards.
 */
#include "link/decimal_number.h"

// Beyond every range asked for: more digits only keep the number there.
#define NUMBER_CEILING 10000000000LL

static int16_t IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int16_t ReadDecimalNumber(LPCSTR text, LONG least, LONG most, LONG* value, LPCSTR* end) {
    long long magnitude = 0;
    int16_t negative = 0;
    int16_t digits = 0;
    LPCSTR p = text;
    while (IsWhiteSpace(*p)) {
        p++;
    }
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    for (; *p >= '0' && *p <= '9'; p++) {
        digits = 1;
        // Further digits are passed over but not added, so the magnitude peaks at 99999999999 and
        // cannot overflow.
        if (magnitude < NUMBER_CEILING) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    // Set before the range check, so an out-of-range number still moves it past its digits.
    if (end != nullptr) {
        *end = digits ? p : text;
    }
    if (!digits) {
        return NUMBER_NONE;
    }
    long long number = negative ? -magnitude : magnitude;
    if (number < least || number > most) {
        return NUMBER_OUT_OF_RANGE;
    }
    *value = (LONG)number;
    return NUMBER_TAKEN;
}
