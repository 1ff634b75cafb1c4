// Dialog templates laid out in pixels with the dialog font's metrics.
//
// A dialog unit is a quarter of the font's average character across and an
// eighth of its line height down. A front-end that draws each character in
// a cell (FontMetrics::cellGrid, a terminal) has dialogs and their controls
// on whole cells instead, and counts 3 units a column: the templates were
// drawn for a proportional font, whose text is narrower than its count of
// average characters, and one cell per character at 4 units would make
// "( ) 19200" overwrite its group's frame. A dialog's corner falls on a
// cell's corner too, so a template looks the same wherever it is placed.
//
// Rounding, in grid steps (cells, or pixels for a pixel font): group boxes
// take every step they touch (at least two across and down). On cells, a
// control takes the cells from its left edge (rounded) to its right edge
// (rounded down) and, when it is less than two rows high, the one row its
// middle lies in; taller controls (an icon, a multi-line edit) the whole
// rows from their top. In pixels a control's edges are rounded to the
// nearest pixel.
#pragma once

#include "platform/api/resource_api.h"
#include "platform/frontend/frontend.h"

namespace platform {

// How a dialog font turns dialog units into pixels: unitsX dialog units
// are pixelsX pixels, and positions are rounded to steps of stepX pixels
// (the same down). On cells a step is a cell (stepX == pixelsX).
struct DialogGrid {
    int pixelsX = kCellWidth, unitsX = 3, stepX = kCellWidth;
    int pixelsY = kCellHeight, unitsY = 8, stepY = kCellHeight;
};

DialogGrid DialogGridFor(const FontMetrics& font);

// A control's rectangle in pixels, relative to the dialog's client area.
struct DialogBox {
    int left = 0, top = 0, width = 0, height = 0;
};

DialogBox DialogItemBox(const DialogItemTemplate& item, const DialogGrid& grid);
// The client area's size in pixels: whole steps, at least one.
int DialogClientWidth(int16_t cx, const DialogGrid& grid);
int DialogClientHeight(int16_t cy, const DialogGrid& grid);
// A dialog-unit offset (the template's position) in pixels, rounded toward
// zero to a step.
int DialogOffsetX(int16_t x, const DialogGrid& grid);
int DialogOffsetY(int16_t y, const DialogGrid& grid);

}  // namespace platform
