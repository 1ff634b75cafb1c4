// Text measured through the front-end's metrics (text_layout.h).
#include "platform/winsys/text_layout.h"

#include <algorithm>

#include "platform/winsys/winsys_for_frontends.h"

namespace platform::detail {

// Answers questions about pixel positions in a line by walking it one character at a time and
// adding up widths. CharEnd finds where a character stops, Step turns that character into the next
// x, and the walks built on the two differ in what makes them stop. The metrics are raised to at
// least 1 first, which keeps the tab stop division in Step from dividing by zero.
FontMetrics MetricsOf(HFONT font) {
    FontMetrics m = CurrentFrontEnd().MeasureFont(font);
    m.height = std::max<int16_t>(m.height, 1);
    m.aveCharWidth = std::max<int16_t>(m.aveCharWidth, 1);
    return m;
}

size_t CharEnd(std::string_view text, size_t pos) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    // A stray continuation byte (0x80 to 0xBF) counts as one character, and the loop below stops
    // at the first byte that does not continue the sequence: E2 82 41 gives a character of two
    // bytes, then 41 alone.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t end = pos + 1;
    while (end < text.size() && end < pos + length &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return end;
}

namespace {

// The x after the character at pos, which starts at x.
long Step(HFONT font, std::string_view line, size_t pos, size_t end, long x) {
    if (line[pos] == '\t') {
        long stop = static_cast<long>(kEditTabColumns) * MetricsOf(font).aveCharWidth;
        // With an average width of 7 the stops are 56 apart: x 50 goes to 56, and x 56, already on
        // a stop, to 112.
        return (x / stop + 1) * stop;
    }
    return x + std::max(0L, CurrentFrontEnd().TextWidth(font, line.substr(pos, end - pos)));
}

}  // namespace

long AdvanceX(HFONT font, std::string_view line, size_t from, size_t to, long x) {
    to = std::min(to, line.size());
    for (size_t pos = from; pos < to;) {
        size_t end = CharEnd(line, pos);
        x = Step(font, line, pos, end, x);
        pos = end;
    }
    return x;
}

size_t NearestPosition(HFONT font, std::string_view line, long target) {
    long x = 0;
    for (size_t pos = 0; pos < line.size();) {
        size_t end = CharEnd(line, pos);
        long next = Step(font, line, pos, end, x);
        if (target < next) {
            // For a character from x 10 to 17 the half width rounds down to 3, so target 13 gives
            // its start and 14 its end.
            return target - x <= (next - x) / 2 ? pos : end;
        }
        x = next;
        pos = end;
    }
    return line.size();
}

size_t CharAtX(HFONT font, std::string_view line, long target) {
    if (target < 0) {
        return 0;
    }
    long x = 0;
    for (size_t pos = 0; pos < line.size();) {
        size_t end = CharEnd(line, pos);
        x = Step(font, line, pos, end, x);
        if (target < x) {
            return pos;
        }
        pos = end;
    }
    return line.size();
}

size_t FittingBytes(HFONT font, std::string_view text, long width) {
    long x = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = CharEnd(text, pos);
        x = Step(font, text, pos, end, x);
        if (x > width) {
            return pos;
        }
        pos = end;
    }
    return text.size();
}

}  // namespace platform::detail
