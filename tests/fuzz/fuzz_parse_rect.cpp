// ParseRect on arbitrary text: in a 31-byte buffer as the settings file's
// Position value arrives (at most 30 characters, the bytes after its NUL
// marked), and in a buffer that holds the whole input and nothing more
// (AddressSanitizer sees any access past it). The placement must be what a
// plain reading of the text gives, or unchanged when the text has fewer than
// four numbers or one outside 16 signed bits; the text may change only where a delimiter became a
// NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/settings_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const RECT kBefore = {-7, 11, 1234, -4321};

bool IsDelimiter(char c) {
    return c == ',' || c == ' ';
}

// Leading white space, a sign, digits (none: 0). false when the number
// does not fit 16 signed bits.
bool NumberOf(const std::string& token, int16_t* number) {
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) {
        i++;
    }
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        i++;
    }
    int64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; i++) {
        value = std::min<int64_t>(value * 10 + (token[i] - '0'), int64_t{1} << 40);
    }
    value = negative ? -value : value;
    if (value < -32768 || value > 32767) {
        return false;
    }
    *number = static_cast<int16_t>(value);
    return true;
}

// What the text should give: the first four tokens, or kBefore.
RECT Expected(const char* text) {
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = text;; p++) {
        if (*p == '\0' || IsDelimiter(*p)) {
            if (!current.empty()) {
                tokens.push_back(current);
                current.clear();
            }
            if (*p == '\0') {
                break;
            }
            continue;
        }
        current += *p;
    }
    if (tokens.size() < 4) {
        return kBefore;
    }
    int16_t n[4];
    for (int i = 0; i < 4; i++) {
        if (!NumberOf(tokens[i], &n[i])) {
            return kBefore;
        }
    }
    return RECT{n[0], n[1], n[2], n[3]};
}

void Check(std::vector<char>& buffer, const char* where) {
    const std::vector<char> original = buffer;
    const RECT expected = Expected(original.data());
    RECT placement = kBefore;
    ParseRect(&placement, buffer.data());

    FUZZ_CHECK(placement.left == expected.left && placement.top == expected.top &&
                   placement.right == expected.right && placement.bottom == expected.bottom,
               "%s: \"%s\" gave %d %d %d %d, expected %d %d %d %d", where, original.data(),
               placement.left, placement.top, placement.right, placement.bottom, expected.left,
               expected.top, expected.right, expected.bottom);
    int changed = 0;
    for (size_t i = 0; i < buffer.size(); i++) {
        if (buffer[i] == original[i]) {
            continue;
        }
        FUZZ_CHECK(IsDelimiter(original[i]) && buffer[i] == '\0',
                   "%s: byte %zu of \"%s\" became 0x%02X", where, i, original.data(),
                   static_cast<unsigned char>(buffer[i]));
        FUZZ_CHECK(i < std::strlen(original.data()), "%s: write past the text's end at %zu", where,
                   i);
        changed++;
    }
    FUZZ_CHECK(changed <= 4, "%s: %d delimiters overwritten in \"%s\"", where, changed,
               original.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings value: at most 30 characters, cut like the profile reader
    // cuts them; the rest of the 31 bytes marked.
    std::vector<char> value(SETTINGS_VALUE_SIZE, 'Z');
    size_t cut = size < SETTINGS_VALUE_SIZE - 1 ? size : SETTINGS_VALUE_SIZE - 1;
    std::memcpy(value.data(), data, cut);
    value[cut] = '\0';
    Check(value, "31-byte buffer");

    std::vector<char> whole(data, data + size);
    whole.push_back('\0');
    Check(whole, "whole input");
    return 0;
}
