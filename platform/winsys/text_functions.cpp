// LoadString from a program's string table, and wsprintf.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"

namespace {

// The most wsprintf writes, the NUL included.
constexpr size_t kFormatLimit = WSPRINTF_LIMIT;

// What one % sequence asked for, started afresh for each conversion. "%-8.3lx" gives left, width
// 8, hasPrecision with precision 3, and size 'l'.
struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    char size = 0;  // 'l', 'h' or 0
};

void Pad(std::string& out, size_t count, char fill) {
    out.append(std::min(count, kFormatLimit), fill);
}

// Writes `body` (digits or text) with its sign/prefix, padded to the width.
void Emit(std::string& out, const Conversion& conv, std::string_view prefix,
          const std::string& body, bool numeric) {
    // The prefix counts towards the width. For -42 under "%06d" the prefix is "-", the body "42"
    // and the fill 3, which gives "-00042".
    size_t length = prefix.size() + body.size();
    size_t fill = conv.width > length ? conv.width - length : 0;
    // Left alignment wins over the zero flag, since zeros behind a number would change its value.
    if (conv.left) {
        out += prefix;
        out += body;
        Pad(out, fill, ' ');
    } else if (conv.zero && numeric) {
        // The sign or 0x goes before the zeros, not between them and the digits.
        out += prefix;
        Pad(out, fill, '0');
        out += body;
    } else {
        Pad(out, fill, ' ');
        out += prefix;
        out += body;
    }
}

std::string Digits(unsigned long value, unsigned base, bool upper, const Conversion& conv) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // Remainders come lowest digit first, so each goes in at the front. The body runs once even
    // for 0, which gives "0" rather than an empty text.
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    if (conv.hasPrecision) {
        // As in C, an explicit precision of 0 prints the value 0 as no digits at all.
        if (conv.precision == 0 && text == "0") {
            text.clear();
        }
        // Precision is the least number of digits: 7 with precision 3 becomes "007". Longer
        // numbers are not cut.
        size_t wanted = std::min(conv.precision, kFormatLimit);
        if (text.size() < wanted) {
            text.insert(0, wanted - text.size(), '0');
        }
    }
    return text;
}

// Formats into a string of at most kFormatLimit - 1 characters. Integer
// arguments are read as the C promotions pass them: %d, %i, %u, %x and %c an
// int, %ld and friends a 32-bit LONG (int), %hd an int cut to 16 bits.
std::string Format(const char* format, va_list args) {
    std::string out;
    const char* p = format;
    // One conversion may carry the text past the limit; the loop then stops and the end of the
    // function cuts it.
    while (*p && out.size() < kFormatLimit) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        Conversion conv;
        for (;; ++p) {
            if (*p == '-') {
                conv.left = true;
            } else if (*p == '0') {
                conv.zero = true;
            } else if (*p == '#') {
                conv.alternate = true;
            } else {
                break;
            }
        }
        while (*p >= '0' && *p <= '9') {
            // The cap is applied at every digit, so a long run of digits in the format cannot
            // overflow the number.
            conv.width =
                std::min<size_t>(conv.width * 10 + static_cast<size_t>(*p++ - '0'), kFormatLimit);
        }
        if (*p == '.') {
            ++p;
            // A dot without digits counts as precision 0, which differs from no precision.
            conv.hasPrecision = true;
            while (*p >= '0' && *p <= '9') {
                conv.precision = std::min<size_t>(
                    conv.precision * 10 + static_cast<size_t>(*p++ - '0'), kFormatLimit);
            }
        }
        if (*p == 'l' || *p == 'h') {
            conv.size = *p++;
        }
        char type = *p;
        // The format ended inside a conversion. What was read is written as it stands, and the
        // loop ends before p could step over the NUL.
        if (type == '\0') {
            out.append(start, p);
            break;
        }
        ++p;
        switch (type) {
            case 'd':
            case 'i': {
                long value = va_arg(args, int);
                if (conv.size == 'h') {
                    // Only the low 16 bits count: 70000 under "%hd" prints 4464.
                    value = static_cast<int16_t>(value);
                }
                // Negated as unsigned, because the most negative value may have no positive
                // counterpart in a signed long.
                unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                                    : static_cast<unsigned long>(value);
                Emit(out, conv, value < 0 ? "-" : "", Digits(magnitude, 10, false, conv), true);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                unsigned long value = va_arg(args, unsigned int);
                if (conv.size == 'h') {
                    value = static_cast<uint16_t>(value);
                }
                unsigned base = type == 'u' ? 10 : 16;
                std::string_view prefix;
                // Zero gets no prefix, so "%#x" of 0 prints just "0".
                if (conv.alternate && type != 'u' && value != 0) {
                    prefix = type == 'x' ? "0x" : "0X";
                }
                Emit(out, conv, prefix, Digits(value, base, type == 'X', conv), true);
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(args, int));
                Emit(out, conv, "", std::string(1, c), false);
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (!s) {
                    s = "(null)";
                }
                // With a precision, strnlen looks no further than that many characters, so the
                // text needs no NUL within them.
                size_t n = conv.hasPrecision ? strnlen(s, conv.precision) : std::strlen(s);
                Emit(out, conv, "", std::string(s, std::min(n, kFormatLimit)), false);
                break;
            }
            case '%':
                out += '%';
                break;
            default:
                // Not a conversion: the text stands as written.
                out.append(start, p);
                break;
        }
    }
    // Leaves room for the NUL that the caller adds.
    if (out.size() > kFormatLimit - 1) {
        out.resize(kFormatLimit - 1);
    }
    return out;
}

}  // namespace

// Returns the number of characters copied, without the NUL. Once the buffer is known to be usable
// it is emptied, so an unknown id leaves an empty string.
int16_t LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int16_t max) {
    if (!buffer || max <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    const platform::StringEntry* entry = platform::FindString(instance, id);
    if (!entry || !entry->text) {
        return 0;
    }
    // `max` counts the NUL: with 5, "Hello" is cut to "Hell" and the result is 4.
    size_t n = std::min(std::strlen(entry->text), static_cast<size_t>(max - 1));
    std::memcpy(buffer, entry->text, n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

// Cuts the text twice: Format holds it to kFormatLimit - 1 characters, then `size` holds it to the
// caller's buffer. The result is the length actually stored, not the length the full text would
// have had.
int16_t platform::FormatText(LPSTR out, size_t size, LPCSTR format, va_list args) {
    if (!out || size == 0) {
        return 0;
    }
    if (!format) {
        out[0] = '\0';
        return 0;
    }
    std::string text = Format(format, args);
    size_t length = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<int16_t>(length);
}

void OutputDebugString(LPCSTR text) {
    platform::ReportDiagnostic(text);
}

BOOL HasScreen() {
    // The null front-end shows windows nowhere and asks nothing.
    platform::FrontEnd& frontEnd = platform::CurrentFrontEnd();
    // Both answers must be yes; a front-end with a screen but no dialogs counts as having none.
    return frontEnd.HasScreen() && frontEnd.CanShowDialogs() ? 1 : 0;
}
