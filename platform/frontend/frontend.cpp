// The current front-end. The base class FrontEnd is the null front-end: it
// shows nothing and answers every question with "cancel".
#include "platform/frontend/frontend.h"

#include <langinfo.h>
#include <wchar.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace platform {
namespace {

// Keeps the one current front-end, with a null one standing in, and holds the rules by which text
// and transfer progress are shown. NextShownUnit cuts text into units, each a printable character
// or an ASCII form. ShownWidth, ShownText and NextCharacter advance by its len, so width, output
// and steps forward follow the same cuts. The cuts depend on the locale in force at the time of
// the call.
FrontEnd& NullFrontEnd() {
    static FrontEnd nullFrontEnd;
    return nullFrontEnd;
}

// Not owned: a front-end that is destroyed while installed must first be replaced, or reset with
// SetFrontEnd(nullptr).
FrontEnd* g_current = nullptr;

}  // namespace

FrontEnd& CurrentFrontEnd() {
    return g_current ? *g_current : NullFrontEnd();
}

void SetFrontEnd(FrontEnd* frontEnd) {
    g_current = frontEnd;
}

// outSize must be at least 1, since the subtraction is unsigned and the NUL needs a byte. With
// outSize 8, a 10-byte answer keeps its first 7 bytes.
void CopyAnswer(const std::string& answer, char* out, size_t outSize) {
    size_t len = std::min(answer.size(), outSize - 1);
    std::memcpy(out, answer.data(), len);
    out[len] = '\0';
}

namespace {

// \xNN for a byte (or a C1 control), \uNNNN for a character.
void SetForm(ShownUnit* unit, char kind, unsigned value) {
    unit->ch = 0;
    unit->width = kind == 'x' ? std::snprintf(unit->form, sizeof unit->form, "\\x%02x", value)
                              : std::snprintf(unit->form, sizeof unit->form, "\\u%04x", value);
}

// The form of a character that is not drawn as itself: controls, and the
// printable test of the locale (wcwidth) failing.
void ShowCharacter(char32_t ch, ShownUnit* unit) {
    if (ch < 0x20 || ch == 0x7F) {
        unit->ch = 0;
        unit->form[0] = '^';
        // Adding 0x40 turns a control into its caret letter: ESC, 0x1B, becomes 0x5B, '['. DEL
        // would leave ASCII that way, so it gets '?'.
        unit->form[1] = static_cast<char>(ch == 0x7F ? '?' : ch + 0x40);
        unit->form[2] = '\0';
        unit->width = 2;
        return;
    }
    if (ch >= 0x80 && ch <= 0x9F) {
        SetForm(unit, 'x', static_cast<unsigned>(ch));
        return;
    }
    // ASCII controls are gone by now, so what is left below 0x80 takes one cell in any locale.
    // wcwidth gives 0 for a combining mark and -1 for an unprintable character; both fail the test
    // below.
    int width = ch < 0x80 ? 1 : wcwidth(static_cast<wchar_t>(ch));
    if (width < 1) {
        SetForm(unit, 'u', static_cast<unsigned>(ch));
        return;
    }
    unit->ch = ch;
    unit->width = width;
}

// A well-formed UTF-8 sequence at text[pos]: its length and *ch; 0 when the
// bytes there are none (a stray continuation byte, an overlong form, a
// surrogate, past U+10FFFF, cut short).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t* ch) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    size_t len;
    char32_t value;
    char32_t least;
    if (lead < 0x80) {
        *ch = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // `least` is the smallest value that needs this many bytes. Leads 0xC0 and 0xC1 are
        // refused above because they could only start overlong forms.
        len = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which reads up to text[pos + len - 1].
    if (pos + len > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (c & 0x3F);
    }
    // E0 80 AF has the right shape but yields 0x2F, below 0x800, so it is overlong. ED A0 80
    // yields the surrogate 0xD800, and F4 90 80 80 yields 0x110000, past the last character.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *ch = value;
    return len;
}

}  // namespace

bool LocaleIsUtf8() {
    // This reads the current locale on each call, so a later setlocale takes effect at once. The
    // name must match exactly.
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

ShownUnit NextShownUnit(std::string_view text, size_t pos) {
    ShownUnit unit;
    unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ShowCharacter(byte, &unit);
        return unit;
    }
    if (LocaleIsUtf8()) {
        char32_t ch = 0;
        size_t len = DecodeUtf8(text, pos, &ch);
        if (len == 0) {
            // len stays 1, so only this byte is used up and decoding resumes at the next one; a
            // broken lead does not swallow a good character after it.
            SetForm(&unit, 'x', byte);
            return unit;
        }
        unit.len = len;
        ShowCharacter(ch, &unit);
        return unit;
    }
    // An 8-bit character set: the byte is the locale's character, or none.
    if (byte <= 0x9F) {
        SetForm(&unit, 'x', byte);
        return unit;
    }
    char one = static_cast<char>(byte);
    wchar_t wc = 0;
    // A fresh state for each byte: nothing carries over from the byte before.
    std::mbstate_t state{};
    size_t got = std::mbrtowc(&wc, &one, 1, &state);
    // The error returns of mbrtowc are huge size_t values and a NUL gives 0, so comparing with 1
    // rejects them all.
    if (got != 1 || !std::iswprint(static_cast<wint_t>(wc))) {
        SetForm(&unit, 'x', byte);
        return unit;
    }
    unit.ch = static_cast<char32_t>(wc);
    // wcwidth may still answer less than 1 for a character iswprint accepts; a drawn character
    // takes at least one cell.
    unit.width = std::max(wcwidth(wc), 1);
    return unit;
}

int ShownWidth(std::string_view text) {
    int width = 0;
    for (size_t pos = 0; pos < text.size();) {
        ShownUnit unit = NextShownUnit(text, pos);
        width += unit.width;
        pos += unit.len;
    }
    return width;
}

size_t PreviousCharacter(std::string_view text, size_t at) {
    if (at == 0) {
        return 0;
    }
    --at;
    bool utf8 = LocaleIsUtf8();
    // Steps back over continuation bytes (10xxxxxx) to the lead. In 61 C3 A9, from 3 it goes to 2,
    // a continuation byte, and stops at 1.
    while (utf8 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

size_t NextCharacter(std::string_view text, size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    ShownUnit unit = NextShownUnit(text, at);
    return at + unit.len;
}

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        ShownUnit unit = NextShownUnit(text, pos);
        // The original bytes are copied, not ch encoded anew, so the result stays in the locale's
        // own character set.
        if (unit.ch != 0) {
            shown.append(text.substr(pos, unit.len));
        } else {
            shown += unit.form;
        }
        pos += unit.len;
    }
    return shown;
}

namespace {

std::string Size(uint64_t bytes) {
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    }
    return text;
}

}  // namespace

std::string ProgressText(const TransferProgress& p) {
    std::string text = (p.transmit ? "Sending " : "Receiving ") + p.name + ": " +
                       std::to_string(p.lines) + (p.lines == 1 ? " line, " : " lines, ") +
                       Size(p.bytes);
    if (p.transmit && p.total > 0) {
        // Capped so that the share stops at 100% even when more bytes than `total` are counted.
        uint64_t done = p.bytes < p.total ? p.bytes : p.total;
        text += " of " + Size(p.total) + " (" + std::to_string(done * 100 / p.total) + "%)";
    }
    // No rate in the first half second; this also keeps a zero elapsedMs out of the division.
    if (p.elapsedMs >= 500) {
        // Bytes per second: 6144 bytes in 2000 ms give 3072, shown as 3.0 KB/s.
        double rate = static_cast<double>(p.bytes) * 1000.0 / p.elapsedMs;
        text += ", " + Size(static_cast<uint64_t>(rate)) + "/s";
        if (p.transmit && p.total > p.bytes && rate > 0) {
            double left = static_cast<double>(p.total - p.bytes) / rate;
            char buffer[32];
            if (left < 60) {
                std::snprintf(buffer, sizeof buffer, ", %d s left", static_cast<int>(left + 0.5));
            } else {
                // 135 seconds become 2 min 15 s; the fraction of a second is dropped here, while
                // the short form above rounds.
                int minutes = static_cast<int>(left / 60);
                std::snprintf(buffer, sizeof buffer, ", %d min %d s left", minutes,
                              static_cast<int>(left) - minutes * 60);
            }
            text += buffer;
        }
    }
    return text;
}

void ReportDiagnostic(const char* text) {
    CurrentFrontEnd().Diagnostic(text ? text : "");
}

}  // namespace platform
