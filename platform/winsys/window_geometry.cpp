// The frame geometry of windows: pure arithmetic on rectangles and styles.
#include <algorithm>

#include "platform/winsys/winsys_internal.h"

namespace platform::detail {

// Computes window frames and the rectangles inside them. FrameOf turns a style into insets, and
// ClientInside takes these off a window's rectangle. Sums are made in a wider type and brought
// back through Clamp16, so a coordinate beyond 16 bits stops at the limit instead of wrapping
// round.
int16_t Clamp16(long v) {
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

FrameInsets FrameOf(DWORD style, bool isDialog, bool hasMenu) {
    FrameInsets in;
    bool popup = (style & WS_POPUP) != 0;
    // WS_CAPTION is made of several bits, one shared with WS_BORDER, so all of them must be set.
    bool caption = !popup || (style & WS_CAPTION) == WS_CAPTION;
    bool border = !popup || (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0 || isDialog;
    if (border || caption) {
        in.left = in.right = in.bottom = kFrameBorder;
        in.top = kFrameBorder;
    }
    if (caption) {
        // The caption replaces the top border; a menu bar is added to it.
        in.top = kCaptionHeight;
    }
    if (hasMenu) {
        in.top = static_cast<int16_t>(in.top + kMenuBarHeight);
    }
    return in;
}

RECT ClientInside(const RECT& r, const FrameInsets& in) {
    RECT c{Clamp16(r.left + in.left), Clamp16(r.top + in.top), Clamp16(r.right - in.right),
           Clamp16(r.bottom - in.bottom)};
    // A window smaller than its frame gets an empty client area, not a negative one.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

RECT MinimizedRect(const RECT& s) {
    return RECT{s.left, Clamp16(s.bottom - kCaptionHeight), Clamp16(s.left + 160), s.bottom};
}

}  // namespace platform::detail
