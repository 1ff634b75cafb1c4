// The Font dialog as a terminal shows it: the terminal has one face and one
// size (a cell), so the choice is the style it can draw: normal, bold,
// italic or underlined. The pane then shows its text in that style.
#pragma once

#include "platform/api/win_types.h"
#include "platform/frontend/terminal/terminal_render.h"

namespace platform {

// The prompt for a font dialog started from `current`: the style that
// `current` describes is selected, none when it is all zero (no font chosen
// yet in this run).
PromptView FontPrompt(const LOGFONT& current);
// Writes the style of button `chosen` of FontPrompt into cf's LOGFONT (the
// terminal's face and cell size) and cf->iPointSize; false, nothing written,
// for Cancel (or -1).
bool ApplyFontChoice(int chosen, CHOOSEFONT* cf);

}  // namespace platform
