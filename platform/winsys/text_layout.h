// Laying text out with the current front-end's font metrics: where each
// character of a line starts in pixels, which character a point falls on,
// how much of a text fits a width. Lines are measured a character at a
// time (a UTF-8 sequence is one character, a stray byte another), so the
// cost of a question is the length of the line up to the answer, whatever
// the font. Tabs stand at every kEditTabColumns average characters from
// the line's start.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/api/win_types.h"
#include "platform/frontend/frontend.h"

namespace platform::detail {

// The font's metrics from the current front-end, each at least one pixel.
FontMetrics MetricsOf(HFONT font);
// The end of the character that starts at pos (pos < text.size()).
size_t CharEnd(std::string_view text, size_t pos);
// The x of position `to` of a line, given x at position `from` (from <= to
// <= line.size(); x measured from the line's start, for the tab stops).
long AdvanceX(HFONT font, std::string_view line, size_t from, size_t to, long x);
// The character boundary of a line nearest to pixel `target` (x measured
// from the line's start), ties to the left; the line's end past its text.
size_t NearestPosition(HFONT font, std::string_view line, long target);
// The start of the character whose box holds pixel `target`; line.size()
// past the text (and for a negative target, 0).
size_t CharAtX(HFONT font, std::string_view line, long target);
// How many bytes of text, in whole characters, fit in `width` pixels.
size_t FittingBytes(HFONT font, std::string_view text, long width);

}  // namespace platform::detail
