// The frame geometry without windows: the frame a style gives, the client
// area inside a rectangle, the minimised strip.
#include <gtest/gtest.h>

#include "platform/winsys/winsys_internal.h"

namespace {

using platform::detail::ClientInside;
using platform::detail::FrameInsets;
using platform::detail::FrameOf;
using platform::detail::MinimizedRect;

// Compares all four edges. The tests call it inside EXPECT_TRUE, so a failure there reports false
// and not the differing coordinates.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The caption height replaces the top border and is not added to it, while a menu bar is added to
// whatever the top already is. An overlapped window gets its caption even without caption bits in
// the style, and a dialog gets a border even as a plain popup.
TEST(WindowGeometry, FrameOfAStyle) {
    constexpr int16_t B = platform::kFrameBorder;
    constexpr int16_t C = platform::kCaptionHeight;
    constexpr int16_t M = platform::kMenuBarHeight;
    struct Case {
        const char* name;
        DWORD style;
        bool dialog, menu;
        FrameInsets frame;
    };
    const Case cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, false, false, {B, C, B, B}},
        {"overlapped with a menu", WS_OVERLAPPEDWINDOW, false, true, {B, C + M, B, B}},
        {"bare overlapped style", WS_OVERLAPPED, false, false, {B, C, B, B}},
        {"plain popup", WS_POPUP, false, false, {0, 0, 0, 0}},
        {"popup with a border", WS_POPUP | WS_BORDER, false, false, {B, B, B, B}},
        {"popup with a thick frame", WS_POPUP | WS_THICKFRAME, false, false, {B, B, B, B}},
        {"popup with a caption", WS_POPUP | WS_CAPTION, false, false, {B, C, B, B}},
        {"dialog without a caption", WS_POPUP, true, false, {B, B, B, B}},
        {"dialog with a caption", WS_POPUP | WS_CAPTION, true, false, {B, C, B, B}},
        {"plain popup with a menu", WS_POPUP, false, true, {0, M, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameInsets f = FrameOf(c.style, c.dialog, c.menu);
        // Comparing the sides one by one lets a failure name the side that differs.
        EXPECT_EQ(f.left, c.frame.left);
        EXPECT_EQ(f.top, c.frame.top);
        EXPECT_EQ(f.right, c.frame.right);
        EXPECT_EQ(f.bottom, c.frame.bottom);
    }
}

// When the frame does not fit, the right or bottom edge is raised to the left or top one, which
// leaves an empty area. In the narrow case left is 10 + 8 = 18 and right would be 20 - 8 = 12, so
// right becomes 18. At the 16-bit edge 32760 + 8 would be 32768, so it stops at 32767 and does not
// wrap to a negative number.
TEST(WindowGeometry, ClientInsideIsNeverNegative) {
    const FrameInsets frame{8, 32, 8, 8};
    struct Case {
        const char* name;
        RECT window;
        RECT client;
    };
    const Case cases[] = {
        {"roomy", {0, 0, 400, 300}, {8, 32, 392, 292}},
        {"too narrow", {10, 10, 20, 300}, {18, 42, 18, 292}},
        {"too low", {0, 0, 400, 20}, {8, 32, 392, 32}},
        {"at the 16-bit edge", {32760, 32760, 32767, 32767}, {32767, 32767, 32767, 32767}},
        {"negative origin", {-100, -50, 100, 50}, {-92, -18, 92, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ClientInside(c.window, frame) == c.client);
    }
    // A frame of zeros leaves the rectangle unchanged.
    EXPECT_TRUE(ClientInside(RECT{1, 2, 3, 4}, FrameInsets{}) == (RECT{1, 2, 3, 4}));
}

// The strip keeps the left and bottom edges of the given rectangle and measures its top up from
// the bottom. It is 160 wide whatever the space: in the second case it runs from 100 to 260, past
// the right edge at 200.
TEST(WindowGeometry, MinimizedWindowIsACaptionStripBottomLeft) {
    EXPECT_TRUE(MinimizedRect(RECT{0, 0, 640, 480}) ==
                (RECT{0, static_cast<int16_t>(480 - platform::kCaptionHeight), 160, 480}));
    EXPECT_TRUE(MinimizedRect(RECT{100, 0, 200, 8}) ==
                (RECT{100, static_cast<int16_t>(8 - platform::kCaptionHeight), 260, 8}));
}

}  // namespace
