#include "link/decimal_number.h"

static int16_t IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

WORD ReadDecimalWord(LPCSTR text) {
    WORD value = 0;
    int16_t negative = 0;
    while (IsWhiteSpace(*text)) {
        text++;
    }
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        text++;
    }
    for (; *text >= '0' && *text <= '9'; text++) {
        value = (WORD)(value * 10 + (WORD)(*text - '0'));
    }
    if (negative) {
        value = (WORD)(0 - value);
    }
    return value;
}
