// BuildCommDCB: the text form of the port parameters.
//
// Grammar (letters in any case, blanks allowed around every comma and at
// either end):
//   [ "com" 1..4 [":"] ] rate [ "," parity [ "," data [ "," stop [ "," ] ] ] ]
//   rate    a two-digit code of the settings file (11 110, 30 300, 60 600,
//           12 1200, 24 2400, 48 4800, 96 9600, 19 19200, 38 38400) or the
//           rate itself in bits per second, 1 to 99999999
//   parity  N none, O odd, E even, M mark, S space
//   data    7 or 8
//   stop    1, 1.5 or 2
// Fields left out keep what the record held. A text that does not follow the
// grammar leaves the whole record unchanged.
#include <strings.h>

#include <cctype>
#include <cstdint>

#include "platform/api/comm_api.h"

namespace {

struct RateCode {
    uint16_t code;
    DWORD rate;
};

constexpr RateCode kRateCodes[] = {
    {11, 110},  {30, 300},  {60, 600},   {12, 1200},  {24, 2400},
    {48, 4800}, {96, 9600}, {19, 19200}, {38, 38400},
};

class Scanner {
public:
    explicit Scanner(const char* text) : p_(text) {}

    void SkipBlanks() {
        while (*p_ == ' ' || *p_ == '\t') {
            ++p_;
        }
    }
    bool AtEnd() {
        SkipBlanks();
        return *p_ == '\0';
    }
    // Takes `c` (after blanks) when it comes next.
    bool Take(char c) {
        SkipBlanks();
        if (std::tolower(static_cast<unsigned char>(*p_)) != c) {
            return false;
        }
        ++p_;
        return true;
    }
    // A run of decimal digits; false when there is none or it is longer
    // than `maxDigits`.
    bool Number(uint32_t* value, int* digits, int maxDigits) {
        SkipBlanks();
        uint32_t v = 0;
        int n = 0;
        while (std::isdigit(static_cast<unsigned char>(*p_))) {
            if (++n > maxDigits) {
                return false;
            }
            v = v * 10 + static_cast<uint32_t>(*p_ - '0');
            ++p_;
        }
        *value = v;
        *digits = n;
        return n > 0;
    }
    char Letter() {
        SkipBlanks();
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p_)));
        if (c != '\0') {
            ++p_;
        }
        return c;
    }
    // The "com" prefix: only when the text starts with the letters c, o, m.
    bool StartsWithCom() {
        SkipBlanks();
        return strncasecmp(p_, "com", 3) == 0;
    }
    void Skip(int n) { p_ += n; }

private:
    const char* p_;
};

constexpr int kMostRateDigits = 8;

bool ParseRate(Scanner& s, DWORD* rate) {
    uint32_t value = 0;
    int digits = 0;
    if (!s.Number(&value, &digits, kMostRateDigits)) {
        return false;
    }
    if (digits == 2) {
        for (const RateCode& c : kRateCodes) {
            if (c.code == value) {
                *rate = c.rate;
                return true;
            }
        }
    }
    if (value == 0) {
        return false;
    }
    *rate = value;
    return true;
}

bool ParseParity(Scanner& s, BYTE* parity) {
    switch (s.Letter()) {
        case 'N':
            *parity = NOPARITY;
            return true;
        case 'O':
            *parity = ODDPARITY;
            return true;
        case 'E':
            *parity = EVENPARITY;
            return true;
        case 'M':
            *parity = MARKPARITY;
            return true;
        case 'S':
            *parity = SPACEPARITY;
            return true;
        default:
            return false;
    }
}

bool ParseStopBits(Scanner& s, BYTE* stopBits) {
    uint32_t value = 0;
    int digits = 0;
    if (!s.Number(&value, &digits, 1)) {
        return false;
    }
    if (value == 1) {
        if (s.Take('.')) {
            uint32_t half = 0;
            if (!s.Number(&half, &digits, 1) || half != 5) {
                return false;
            }
            *stopBits = ONE5STOPBITS;
            return true;
        }
        *stopBits = ONESTOPBIT;
        return true;
    }
    if (value == 2) {
        *stopBits = TWOSTOPBITS;
        return true;
    }
    return false;
}

// Parses into `dcb`; the caller keeps the original when this fails.
int16_t Parse(const char* def, DCB* dcb) {
    Scanner s(def);
    if (s.StartsWithCom()) {
        s.Skip(3);
        uint32_t port = 0;
        int digits = 0;
        if (!s.Number(&port, &digits, 1) || port < 1 || port > 4) {
            return IE_BADID;
        }
        dcb->Id = static_cast<BYTE>(port - 1);
        s.Take(':');
    }
    if (!ParseRate(s, &dcb->BaudRate)) {
        return IE_BAUDRATE;
    }
    if (s.AtEnd()) {
        return 0;
    }
    if (!s.Take(',') || !ParseParity(s, &dcb->Parity)) {
        return IE_DEFAULT;
    }
    if (s.AtEnd()) {
        return 0;
    }
    uint32_t bits = 0;
    int digits = 0;
    if (!s.Take(',') || !s.Number(&bits, &digits, 1) || (bits != 7 && bits != 8)) {
        return IE_BYTESIZE;
    }
    dcb->ByteSize = static_cast<BYTE>(bits);
    if (s.AtEnd()) {
        return 0;
    }
    if (!s.Take(',') || !ParseStopBits(s, &dcb->StopBits)) {
        return IE_DEFAULT;
    }
    s.Take(',');
    return s.AtEnd() ? 0 : IE_DEFAULT;
}

}  // namespace

int16_t BuildCommDCB(LPCSTR def, DCB* dcb) {
    if (def == nullptr || dcb == nullptr) {
        return IE_DEFAULT;
    }
    DCB parsed = *dcb;
    int16_t result = Parse(def, &parsed);
    if (result == 0) {
        *dcb = parsed;
    }
    return result;
}
