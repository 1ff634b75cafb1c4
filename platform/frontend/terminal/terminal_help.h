// The help viewer's text control drawn into the cell grid (see
// ViewHelpText in platform/winsys/winsys_for_frontends.h): the heading bold, links
// underlined, the picked link, the chosen entry and the buttons reversed.
#pragma once

#include "platform/frontend/terminal/cell_grid.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {

// Draws the control `v` within `cells`, its rectangle in cells; nothing
// when `v` is no help text control.
void DrawHelpText(CellGrid& grid, const WindowView& v, const CellRect& cells);

}  // namespace platform
