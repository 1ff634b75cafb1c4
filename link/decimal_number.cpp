/*
 * Reads decimal text in unsigned 32-bit arithmetic, so long numbers wrap; the 16-bit reader keeps
 * the low half of the same result.
 */
#include "link/decimal_number.h"

static int16_t IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

WORD ReadDecimalWord(LPCSTR text) {
    return (WORD)(ReadDecimalLong(text) & 0xFFFF);
}

DWORD ReadDecimalLong(LPCSTR text) {
    DWORD value = 0;
    int16_t negative = 0;
    while (IsWhiteSpace(*text)) {
        text++;
    }
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        text++;
    }
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (DWORD)(*text - '0');
    }
    if (negative) {
        // Negation wraps too: "-1" gives 0xFFFFFFFF, or 0xFFFF as a word.
        value = 0 - value;
    }
    return value;
}
