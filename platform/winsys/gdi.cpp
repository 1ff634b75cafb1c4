// Drawing objects: display contexts and fonts. Nothing is drawn here; the
// front-end reads the fonts (their LOGFONT) to show a control's text.
#include <map>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
Gdi& G() {
    static Gdi gdi;
    return gdi;
}

void ResetGdi() {
    // Forgets the fonts and contexts and starts both handle counters at 1 again, so a handle from
    // before the reset may be given out anew.
    G() = Gdi{};
}

}  // namespace platform::detail

HDC GetDC(HWND hwnd) {
    using namespace platform::detail;
    // Window 0 is let through and gets a context of its own; a nonzero handle must name a known
    // window.
    if (hwnd != 0 && !FindWindowRecord(hwnd)) {
        return 0;
    }
    Gdi& g = G();
    HDC dc = AllocateHandle(g.dcs, g.nextDc);
    if (dc != 0) {
        g.dcs[dc] = hwnd;
    }
    return dc;
}

int16_t ReleaseDC(HWND /*hwnd*/, HDC dc) {
    // The result depends on dc alone: a second release of the same context finds nothing to erase
    // and returns 0.
    return platform::detail::G().dcs.erase(dc) ? 1 : 0;
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
    using namespace platform::detail;
    if (!logFont) {
        return 0;
    }
    Gdi& g = G();
    HFONT font = AllocateHandle(g.fonts, g.nextFont);
    if (font == 0) {
        return 0;
    }
    LOGFONT copy = *logFont;
    // A face name that fills the whole array loses its last character here, so readers of the
    // stored font find a terminator.
    copy.lfFaceName[LF_FACESIZE - 1] = '\0';
    g.fonts[font] = copy;
    return font;
}

BOOL DeleteObject(HGDIOBJ object) {
    return platform::detail::G().fonts.erase(object) ? 1 : 0;
}

namespace platform {

bool GetFontLogFont(HFONT font, LOGFONT* out) {
    auto& fonts = detail::G().fonts;
    auto it = fonts.find(font);
    if (it == fonts.end() || !out) {
        return false;
    }
    *out = it->second;
    return true;
}

}  // namespace platform
