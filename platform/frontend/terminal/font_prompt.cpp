// The terminal's font dialog.
#include "platform/frontend/terminal/font_prompt.h"

#include <cstdio>

#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// Turns a LOGFONT into a prompt of style buttons and a chosen button back into a LOGFONT. The
// Style values are the button indexes in both directions, so the enum and kStyleButtons must keep
// the same order, with Cancel after them at index kStyleCount.
enum Style { kNormal, kBold, kItalic, kUnderline, kStyleCount };

const char* const kStyleButtons[kStyleCount] = {"&Normal", "&Bold", "&Italic", "&Underline"};
// The face the terminal draws with, as the dialog names it.
constexpr const char kTerminalFace[] = "Terminal";

bool AllZero(const LOGFONT& lf) {
    return lf.lfFaceName[0] == '\0' && lf.lfHeight == 0 && lf.lfWeight == 0 && !lf.lfItalic &&
           !lf.lfUnderline;
}

int StyleOf(const LOGFONT& lf) {
    // Only one style can be selected, so underline wins over italic, and italic over bold.
    if (lf.lfUnderline) {
        return kUnderline;
    }
    if (lf.lfItalic) {
        return kItalic;
    }
    return lf.lfWeight >= 600 ? kBold : kNormal;
}

}  // namespace

PromptView FontPrompt(const LOGFONT& current) {
    PromptView view;
    view.caption = "Font";
    view.lines = {std::string("Font: ") + kTerminalFace + " (the terminal's own)",
                  "Size: the terminal's one size", "Font style:"};
    for (const char* button : kStyleButtons) {
        view.buttons.push_back(button);
    }
    view.buttons.push_back("&Cancel");
    view.selected = AllZero(current) ? -1 : StyleOf(current);
    return view;
}

bool ApplyFontChoice(int chosen, CHOOSEFONT* cf) {
    if (cf == nullptr || cf->lpLogFont == nullptr || chosen < 0 || chosen >= kStyleCount) {
        return false;
    }
    LOGFONT& lf = *cf->lpLogFont;
    // Cleared first so that no field of the earlier font survives.
    lf = LOGFONT{};
    lf.lfHeight = kCellHeight;
    lf.lfWidth = kCellWidth;
    // 700 reads back as bold in StyleOf, and 400 keeps a chosen Normal from looking all zero.
    lf.lfWeight = chosen == kBold ? 700 : 400;
    lf.lfItalic = chosen == kItalic ? 1 : 0;
    lf.lfUnderline = chosen == kUnderline ? 1 : 0;
    lf.lfPitchAndFamily = 0x31;  // fixed pitch, modern family
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kTerminalFace);
    // In tenths of a point: 12 points.
    cf->iPointSize = 120;
    return true;
}

}  // namespace platform
