// Dialog templates laid out on the terminal's cells. The screen is a grid of
// 8 x 16 pixel cells, and a dialog is drawn with one character per cell, so
// a template's dialog units become whole cells: 3 units a column and 8 a
// row. (The system font's 4 units a character would make each column a
// narrower cell than the text needs: "( ) 19200" would overwrite its group's
// frame.) Dialogs and their controls sit on cell boundaries, so a template
// looks the same wherever the dialog is placed.
//
// Group boxes take every cell they touch; a control takes the cells from
// its left edge (rounded) to its right edge (rounded down) and, when it is
// less than two rows high, the one row its middle lies in; taller controls
// (an icon, a multi-line edit) the whole rows from their top.
#pragma once

#include "platform/api/resource_api.h"

namespace platform {

constexpr int kDialogUnitsPerColumn = 3;
constexpr int kDialogUnitsPerRow = 8;

// A control's place in cells, relative to the dialog's client area.
struct DialogCellBox {
    int left = 0, top = 0, cols = 0, rows = 0;
};

DialogCellBox DialogItemCells(const DialogItemTemplate& item);
// The client area's size in cells.
int DialogColumns(int16_t cx);
int DialogRows(int16_t cy);

}  // namespace platform
