// Dialog units to cells.
#include "platform/winsys/dialog_layout.h"

#include <strings.h>

#include <algorithm>

#include "platform/api/win_types.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// Turns positions and sizes in dialog units into whole cells. Plain integer division would round
// negative values towards zero, so the two helpers round strictly down and strictly up. An item's
// left and right edges are converted separately and the width is their difference, with a lower
// limit so that an empty item still gets a place.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int CeilDiv(int a, int b) {
    return -FloorDiv(-a, b);
}

bool IsGroupBox(const DialogItemTemplate& item) {
    return item.className != nullptr && strcasecmp(item.className, "BUTTON") == 0 &&
           (item.style & kControlTypeMask) == BS_GROUPBOX;
}

}  // namespace

DialogCellBox DialogItemCells(const DialogItemTemplate& item) {
    DialogCellBox box;
    int right = item.x + item.cx;
    int bottom = item.y + item.cy;
    if (IsGroupBox(item)) {
        box.left = FloorDiv(item.x, kDialogUnitsPerColumn);
        box.cols = std::max(2, CeilDiv(right, kDialogUnitsPerColumn) - box.left);
        box.top = FloorDiv(item.y, kDialogUnitsPerRow);
        box.rows = std::max(2, CeilDiv(bottom, kDialogUnitsPerRow) - box.top);
        return box;
    }
    box.left = FloorDiv(item.x + kDialogUnitsPerColumn / 2, kDialogUnitsPerColumn);
    box.cols = std::max(1, FloorDiv(right, kDialogUnitsPerColumn) - box.left);
    box.rows = std::max(1, item.cy / kDialogUnitsPerRow);
    // With y = 5 and cy = 10 the control is one row high and its middle, 10, lies in row 1,
    // although its top edge is in row 0.
    box.top = box.rows == 1 ? FloorDiv(item.y + item.cy / 2, kDialogUnitsPerRow)
                            : FloorDiv(item.y, kDialogUnitsPerRow);
    return box;
}

int DialogColumns(int16_t cx) {
    return std::max(1, CeilDiv(cx, kDialogUnitsPerColumn));
}

int DialogRows(int16_t cy) {
    return std::max(1, CeilDiv(cy, kDialogUnitsPerRow));
}

}  // namespace platform
