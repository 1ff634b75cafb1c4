// Dialog units to pixels (dialog_layout.h). All arithmetic is on integers:
// a unit is pixels/units, a fraction that need not be a whole pixel (8/3 on
// a terminal), and a step is a whole number of pixels.
#include "platform/winsys/dialog_layout.h"

#include <strings.h>

#include <algorithm>

#include "platform/api/win_types.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

long FloorDiv(long a, long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

long CeilDiv(long a, long b) {
    return -FloorDiv(-a, b);
}

bool IsGroupBox(const DialogItemTemplate& item) {
    return item.className != nullptr && strcasecmp(item.className, "BUTTON") == 0 &&
           (item.style & kControlTypeMask) == BS_GROUPBOX;
}

// One axis: units u are u * pixels / units pixels; step is the grid.
struct Axis {
    long pixels, units, step;

    // Steps below, above and nearest to u dialog units.
    long Floor(long u) const { return FloorDiv(u * pixels, units * step); }
    long Ceil(long u) const { return CeilDiv(u * pixels, units * step); }
    long Round(long u) const { return FloorDiv(2 * u * pixels + units * step, 2 * units * step); }
};

Axis AxisX(const DialogGrid& g) {
    return Axis{g.pixelsX, g.unitsX, g.stepX};
}

Axis AxisY(const DialogGrid& g) {
    return Axis{g.pixelsY, g.unitsY, g.stepY};
}

}  // namespace

DialogGrid DialogGridFor(const FontMetrics& font) {
    int width = std::max<int>(1, font.aveCharWidth);
    int height = std::max<int>(1, font.height);
    if (font.cellGrid) {
        return DialogGrid{width, 3, width, height, 8, height};
    }
    return DialogGrid{width, 4, 1, height, 8, 1};
}

DialogBox DialogItemBox(const DialogItemTemplate& item, const DialogGrid& grid) {
    Axis ax = AxisX(grid);
    Axis ay = AxisY(grid);
    long right = item.x + item.cx;
    long bottom = item.y + item.cy;
    long left, cols, top, rows;
    if (IsGroupBox(item)) {
        left = ax.Floor(item.x);
        cols = std::max(2L, ax.Ceil(right) - left);
        top = ay.Floor(item.y);
        rows = std::max(2L, ay.Ceil(bottom) - top);
    } else if (grid.stepY == grid.pixelsY) {
        // Whole rows of cells: a control lower than two rows takes the
        // one row its middle lies in.
        left = ax.Round(item.x);
        cols = std::max(1L, ax.Floor(right) - left);
        rows = std::max(1L, ay.Floor(item.cy));
        top = rows == 1 ? ay.Floor(item.y + item.cy / 2) : ay.Floor(item.y);
    } else {
        left = ax.Round(item.x);
        cols = std::max(1L, ax.Round(right) - left);
        top = ay.Round(item.y);
        rows = std::max(1L, ay.Round(bottom) - top);
    }
    return DialogBox{static_cast<int>(left * grid.stepX), static_cast<int>(top * grid.stepY),
                     static_cast<int>(cols * grid.stepX), static_cast<int>(rows * grid.stepY)};
}

int DialogClientWidth(int16_t cx, const DialogGrid& grid) {
    return static_cast<int>(std::max(1L, AxisX(grid).Ceil(cx)) * grid.stepX);
}

int DialogClientHeight(int16_t cy, const DialogGrid& grid) {
    return static_cast<int>(std::max(1L, AxisY(grid).Ceil(cy)) * grid.stepY);
}

int DialogOffsetX(int16_t x, const DialogGrid& grid) {
    long steps = x >= 0 ? AxisX(grid).Floor(x) : -AxisX(grid).Floor(-x);
    return static_cast<int>(steps * grid.stepX);
}

int DialogOffsetY(int16_t y, const DialogGrid& grid) {
    long steps = y >= 0 ? AxisY(grid).Floor(y) : -AxisY(grid).Floor(-y);
    return static_cast<int>(steps * grid.stepY);
}

}  // namespace platform
