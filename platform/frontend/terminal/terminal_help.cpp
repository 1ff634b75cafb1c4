// The help viewer's text control in the cell grid.
#include "platform/frontend/terminal/terminal_help.h"

#include <cstdint>

namespace platform {

namespace {

// A heading is bold as a whole; the other rows mark only their spans.
uint8_t RowAttr(HelpRowStyle style) {
    return style == HelpRowStyle::Heading ? kAttrBold : kAttrNone;
}

// Being selected wins: a selected button loses its own bold and a selected link its underline.
uint8_t SpanAttr(const HelpSpanView& span, HelpRowStyle style) {
    if (span.selected) {
        return kAttrReverse;
    }
    if (style == HelpRowStyle::Buttons) {
        return kAttrReverse | kAttrBold;
    }
    return span.link ? kAttrUnderline : kAttrNone;
}

}  // namespace

void DrawHelpText(CellGrid& grid, const WindowView& v, const CellRect& cells) {
    HelpTextView view;
    if (!ViewHelpText(v.hwnd, &view)) {
        return;
    }
    grid.Fill(cells);
    for (size_t r = 0; r < view.rows.size(); ++r) {
        int row = cells.top + static_cast<int>(r);
        // The bottom row is inclusive: with top 2 and bottom 4, rows 0 to 2 are drawn and the
        // fourth stops the loop.
        if (row > cells.bottom) {
            break;
        }
        const HelpRowView& line = view.rows[r];
        uint8_t attr = RowAttr(line.style);
        grid.PutText(row, cells.left, line.text, attr);
        for (const HelpSpanView& span : line.spans) {
            // substr throws for a start past the end, so such a span is skipped; a length that
            // runs over is merely cut.
            if (span.column >= line.text.size()) {
                continue;
            }
            // Written over the row's plain text, with the row's attribute kept, so a link in a
            // heading is bold and underlined.
            grid.PutText(row, cells.left + static_cast<int>(span.column),
                         std::string_view(line.text).substr(span.column, span.length),
                         attr | SpanAttr(span, line.style));
        }
    }
    // A negative cursorRow leaves the cursor unset.
    if (view.cursorRow >= 0 && v.focused) {
        grid.SetCursor(cells.top + view.cursorRow, cells.left + view.cursorColumn);
    }
}

}  // namespace platform
