// The terminal's picture of the window system, drawn into a cell grid.
#include "platform/frontend/terminal/terminal_render.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/frontend/terminal/terminal_help.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// The look used by everything drawn here; SetLook replaces it, and GrayedText reads it on each
// call, so a change shows at the next rendering.
RenderLook g_look;

// A grayed menu text: dim, or in brackets where the terminal has no dim and
// no colour to tell it by.
std::string GrayedText(const std::string& text, bool grayed) {
    // Brackets make the text two columns longer, so DrawDropDown must measure the result of this
    // function, not the raw item text.
    if (!grayed || g_look.dim || g_look.colour) {
        return text;
    }
    return "[" + text + "]";
}

// The attributes the pane's font asks for.
uint8_t FontAttr(HFONT font) {
    LOGFONT lf{};
    // A pane without a font, or with one that cannot be looked up, is drawn plain.
    if (font == 0 || !GetFontLogFont(font, &lf)) {
        return kAttrNone;
    }
    uint8_t attr = kAttrNone;
    // Weights run on the LOGFONT scale, where 600 is semi-bold and 700 bold, so both come out as
    // bold; a terminal has no step between.
    if (lf.lfWeight >= 600) {
        attr |= kAttrBold;
    }
    if (lf.lfItalic) {
        attr |= kAttrItalic;
    }
    if (lf.lfUnderline) {
        attr |= kAttrUnderline;
    }
    return attr;
}

// Division that rounds down for negative values too; b must be positive. Plain C++ division rounds
// toward zero, which would put a window one pixel off the left edge into column 0. With b = 8, a =
// -1 gives -((1 + 7) / 8) = -1, and a = -9 gives -2.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Window class names are compared without regard to case, as Windows itself does, so "Edit" and
// "EDIT" choose the same drawing.
bool ClassIs(const WindowView& v, const char* name) {
    return strcasecmp(v.className.c_str(), name) == 0;
}

bool IsTopLevel(const WindowView& v) {
    return v.parent == 0;
}

// A window that is not a popup has a caption whatever its other bits. For a popup the whole
// WS_CAPTION mask must be set: it combines two bits, one of them WS_BORDER, so a test for non-zero
// would give a merely bordered popup a title bar.
bool HasCaption(const WindowView& v) {
    return !(v.style & WS_POPUP) || (v.style & WS_CAPTION) == WS_CAPTION;
}

// Records a clickable area. HitTest searches from the newest region back, so whatever is drawn on
// top must be added after what it covers: a frame before its caption, the caption before its
// buttons. A null layout or an empty rectangle adds nothing.
void AddRegion(ScreenLayout* layout, const CellRect& rect, HitKind kind, HWND hwnd, int index = -1,
               UINT id = 0) {
    if (layout != nullptr && !rect.Empty()) {
        layout->regions.push_back(HitRegion{rect, kind, hwnd, index, id});
    }
}

// ---- Children -------------------------------------------------------------------

constexpr size_t kEditTabWidth = 8;

// The unit of a line's text at pos (never running past the line's `end`)
// as the terminal shows it: a tab stands to the next tab stop from `column`,
// anything else is shown by the front-ends' one rule (NextShownUnit), so a
// received line's escape sequences are seen for what they are and none
// reaches the terminal.
ShownUnit PaneUnit(const std::string& text, size_t pos, size_t end, size_t column) {
    // A tab's width depends on the column it starts in: from column 3 it takes 5 columns, from
    // column 8 a full 8. This is why callers must pass the column counted from the start of the
    // line.
    if (text[pos] == '\t') {
        ShownUnit tab;
        tab.ch = ' ';
        tab.width = static_cast<int>(kEditTabWidth - column % kEditTabWidth);
        return tab;
    }
    // Cutting the text at `end` but not at the front keeps pos valid as an index while hiding the
    // following line from the unit reader.
    return NextShownUnit(std::string_view(text).substr(0, end), pos);
}

// The screen column of the character at pos in the line from lineStart to
// lineEnd, with tabs expanded and every unit in its shown width.
size_t DisplayColumn(const std::string& text, size_t lineStart, size_t lineEnd, size_t pos) {
    // Walks the units from the start of the line, since no position's column can be known without
    // the tabs before it. For "a\tb" and the position of b, the a takes column 0, the tab 7
    // columns, and the result is 8.
    size_t column = 0;
    for (size_t i = lineStart; i < pos && i < lineEnd;) {
        ShownUnit unit = PaneUnit(text, i, lineEnd, column);
        column += static_cast<size_t>(unit.width);
        i += unit.len;
    }
    return column;
}

// Draws the visible part of an edit control's text and, when it has the focus, places the
// terminal's cursor at the caret. Positions in the text are byte offsets; they become columns only
// through PaneUnit and DisplayColumn, which text and caret share so that the two cannot drift
// apart.
void DrawEdit(CellGrid& grid, const WindowView& v) {
    EditView e;
    if (!ViewEdit(v.hwnd, &e)) {
        return;
    }
    CellRect cells = PixelsToCells(v.clientRect);
    // Only whole cells count: a partly covered last row or column is left out of the text area.
    int lines = (v.clientRect.bottom - v.clientRect.top) / kCellHeight;
    int columns = (v.clientRect.right - v.clientRect.left) / kCellWidth;
    uint8_t fontAttr = FontAttr(e.font);
    const std::string& text = e.text.bytes();
    for (int i = 0; i < lines; ++i) {
        size_t line = e.firstLine + static_cast<size_t>(i);
        if (line >= e.text.LineCount()) {
            break;
        }
        size_t start = e.text.LineStart(line);
        size_t end = e.text.LineEnd(line);
        int row = cells.top + i;
        // Tabs stand to the next multiple of kEditTabWidth columns, as in the
        // classic edit control; the view's first column is in characters.
        // The line is read from its start, so a character is never read
        // from its middle; cells left of the view are not drawn.
        long offset = static_cast<long>(DisplayColumn(text, start, end, start + e.firstColumn));
        // Counted from the start of the line, not from the view's left edge, because PaneUnit
        // places tab stops by it; `first` below is the same position relative to the view.
        size_t column = 0;
        for (size_t pos = start; pos < end;) {
            ShownUnit unit = PaneUnit(text, pos, end, column);
            // The selection is half open: the character at selEnd is not reversed, so equal ends
            // select nothing.
            bool selected = pos >= e.selStart && pos < e.selEnd;
            uint8_t attr = static_cast<uint8_t>(fontAttr | (selected ? kAttrReverse : kAttrNone));
            long first = static_cast<long>(column) - offset;
            // A double-width character is put whole only when both of its columns lie in the view;
            // otherwise the loop below handles it column by column.
            if (unit.ch != 0 && unit.width == 2 && first >= 0 && first + 1 < columns) {
                grid.PutChar(row, cells.left + static_cast<int>(first), unit.ch, 2, attr);
            } else {
                // Covers single-width characters, tabs, units shown as a replacement form (ch is
                // 0) and anything cut by an edge. A tab over columns 1 to 7 with the view starting
                // at column 3 has first = -2, so k = 0 and 1 are skipped and five blanks land in
                // view columns 0 to 4.
                for (int k = 0; k < unit.width; ++k) {
                    long c = first + k;
                    if (c < 0 || c >= columns) {
                        continue;
                    }
                    // A wide character cut by the view's edge shows as blanks.
                    char32_t glyph = unit.ch == 0      ? static_cast<unsigned char>(unit.form[k])
                                     : unit.width == 1 ? unit.ch
                                                       : U' ';
                    grid.Put(row, cells.left + static_cast<int>(c), glyph, attr);
                }
            }
            column += static_cast<size_t>(unit.width);
            pos += unit.len;
            // Nothing further on this line can be visible, so a very long line is not read to its
            // end.
            if (static_cast<long>(column) - offset >= columns) {
                break;
            }
        }
    }
    if (!v.focused) {
        return;
    }
    // The caret: its line and column relative to the view.
    size_t caretLine = e.text.LineOf(e.caret);
    size_t lineStart = e.text.LineStart(caretLine);
    size_t lineEnd = e.text.LineEnd(caretLine);
    size_t caretColumn = DisplayColumn(e.text.bytes(), lineStart, lineEnd, e.caret);
    // The view's first column is converted again on the caret's own line, since the same character
    // offset can stand at different columns on lines with different tabs or wide characters.
    size_t firstColumn =
        DisplayColumn(e.text.bytes(), lineStart, lineEnd, lineStart + e.firstColumn);
    long row = static_cast<long>(caretLine) - static_cast<long>(e.firstLine);
    long col = static_cast<long>(caretColumn) - static_cast<long>(firstColumn);
    // The lower bound of 1 still lets a caret at column 0 show in a control narrower than one
    // cell.
    if (row >= 0 && row < lines && col >= 0 && col < std::max(columns, 1)) {
        int r = cells.top + static_cast<int>(row);
        int c = cells.left + static_cast<int>(col);
        // The control may reach beyond its parent's inner area; a caret there is not shown, or it
        // would land on a border or on another window.
        if (grid.Clip().Contains(r, c)) {
            grid.SetCursor(r, c);
        }
    }
}

// Disabled and focused are independent, so a control can be dim and reversed at once.
uint8_t ControlAttr(const WindowView& v) {
    uint8_t attr = kAttrNone;
    if (!v.enabled) {
        attr |= kAttrDim;
    }
    if (v.focused) {
        attr |= kAttrReverse;
    }
    return attr;
}

void DrawButton(CellGrid& grid, const WindowView& v, ScreenLayout* layout) {
    CellRect cells = PixelsToCells(v.windowRect);
    UINT type = static_cast<UINT>(v.style & kControlTypeMask);
    // A group box adds no hit region, so a click on its frame finds whatever was registered below
    // it, at least the window itself.
    if (type == BS_GROUPBOX) {
        grid.Frame(cells);
        grid.PutMnemonicText(cells.top, cells.left + 1, v.text);
        return;
    }
    uint8_t attr = ControlAttr(v);
    int width = cells.right - cells.left + 1;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        std::string shown = StripMnemonic(v.text);
        // The label is measured without its mnemonic mark but drawn with it. "&OK" in a button 10
        // columns wide shows 2 characters, so the roomy form takes 2 + 4 = 6 columns and starts
        // (10 - 6) / 2 = 2 columns in. If there is no room for the inner spaces, the narrow form
        // with 2 extra columns is used.
        bool roomy = static_cast<int>(shown.size()) + 4 <= width;
        std::string label = roomy ? "[ " + v.text + " ]" : "[" + v.text + "]";
        int labelWidth = static_cast<int>(shown.size()) + (roomy ? 4 : 2);
        int col = cells.left + std::max(0, (width - labelWidth) / 2);
        if (type == BS_DEFPUSHBUTTON) {
            attr |= kAttrBold;
        }
        int end = grid.PutMnemonicText(cells.top, col, label, attr);
        // Only the label is clickable, not the whole control rectangle. The drawing calls return
        // the column after the text, while a CellRect includes its last column, hence end - 1.
        AddRegion(layout, CellRect{cells.top, col, cells.top, end - 1}, HitKind::Control, v.hwnd);
        return;
    }
    std::string mark;
    if (type == BS_AUTORADIOBUTTON) {
        mark = v.checkState ? "(*) " : "( ) ";
    }
    // The mark takes over only the dim attribute, so the reversed focus highlight covers the label
    // alone. The region below starts at the control's left edge, so a click on the mark counts as
    // well.
    int col = grid.PutText(cells.top, cells.left, mark, attr & kAttrDim);
    int end = grid.PutMnemonicText(cells.top, col, v.text, attr);
    AddRegion(layout, CellRect{cells.top, cells.left, cells.top, end - 1}, HitKind::Control,
              v.hwnd);
}

// The picture of an SS_ICON static: the icon of the window that owns the
// dialog (the program's icon), when it has one, in the control's cells.
void DrawIcon(CellGrid& grid, const WindowView& v, const CellRect& cells, ScreenLayout* layout) {
    // Two steps up: the static's parent is the dialog, and the dialog's owner is the window whose
    // icon is shown. If either is gone, or there is no icon, nothing is drawn and no region is
    // added.
    WindowView dialog, owner;
    if (!ViewWindow(v.parent, &dialog) || !ViewWindow(dialog.owner, &owner)) {
        return;
    }
    const IconTemplate* icon = IconResource(owner.icon);
    if (icon == nullptr) {
        return;
    }
    // The icon may have more rows or columns than the control, so the clip is narrowed while
    // drawing; the caller's clip must be put back afterwards.
    CellRect clip = grid.Clip();
    grid.SetClip(cells.Intersect(clip));
    for (int16_t i = 0; i < icon->rowCount; ++i) {
        grid.PutText(cells.top + i, cells.left, icon->rows[i]);
    }
    grid.SetClip(clip);
    AddRegion(layout, cells.Intersect(clip), HitKind::Control, v.hwnd);
}

void DrawStatic(CellGrid& grid, const WindowView& v, ScreenLayout* layout) {
    CellRect cells = PixelsToCells(v.windowRect);
    UINT type = static_cast<UINT>(v.style & kControlTypeMask);
    if (type == SS_ICON) {
        DrawIcon(grid, v, cells, layout);
        return;
    }
    // The text's own line is cleared first: a picture beside it (the icon)
    // may reach into it.
    grid.Fill(CellRect{cells.top, cells.left, cells.top, cells.right});
    std::string shown = StripMnemonic(v.text);
    int col = cells.left;
    // Centring uses the text without its mnemonic mark: 6 shown characters in 20 columns start 7
    // columns in. Text wider than the control starts at its left edge.
    if (type == SS_CENTER) {
        col += std::max(0, (cells.right - cells.left + 1 - static_cast<int>(shown.size())) / 2);
    }
    uint8_t attr = v.enabled ? kAttrNone : kAttrDim;
    // With SS_NOPREFIX an ampersand is ordinary text and must be shown; otherwise it marks the
    // mnemonic.
    int end = (v.style & SS_NOPREFIX) ? grid.PutText(cells.top, col, v.text, attr)
                                      : grid.PutMnemonicText(cells.top, col, v.text, attr);
    AddRegion(layout, CellRect{cells.top, col, cells.top, end - 1}.Intersect(grid.Clip()),
              HitKind::Control, v.hwnd);
}

// A list box: its items from the first shown, the selection reversed
// while the list has the focus (bold otherwise), and in the last column a
// bar that shows where the rows shown lie when not all fit.
void DrawListBox(CellGrid& grid, const WindowView& v) {
    ListBoxView list;
    if (!ViewListBox(v.hwnd, &list)) {
        return;
    }
    CellRect cells = PixelsToCells(v.windowRect);
    grid.Fill(cells);
    int rows = cells.bottom - cells.top + 1;
    // The bar takes the last column away from the items, so `right` moves in by one and both text
    // and highlight stop before it.
    bool bar = list.count > static_cast<size_t>(rows);
    int right = bar ? cells.right - 1 : cells.right;
    CellRect clip = grid.Clip();
    for (size_t i = 0; i < list.shown.size() && static_cast<int>(i) < rows; ++i) {
        int row = cells.top + static_cast<int>(i);
        // shown[0] is the item at index list.top, so the row number has to be shifted before it is
        // compared with the selection. The signed comparison keeps a negative selection from
        // matching a row.
        bool selected = static_cast<long>(list.top + i) == list.selected;
        uint8_t attr = selected ? (v.focused ? kAttrReverse : kAttrBold) : kAttrNone;
        grid.SetClip(clip.Intersect(CellRect{row, cells.left, row, right}));
        if (selected) {
            grid.Fill(CellRect{row, cells.left, row, right}, attr);
        }
        grid.PutText(row, cells.left, list.shown[i], attr);
        grid.SetClip(clip);
    }
    if (!bar) {
        return;
    }
    size_t count = list.count;
    // Position and length are scaled from items to rows, rounding down. With 40 items, 10 rows and
    // top 20 the thumb starts at row 5 and is 100 / 40 = 2 rows long; with 200 items the length
    // would round to 0, so at least one row is kept. The count is above the number of rows here,
    // so it cannot be zero.
    int thumb = static_cast<int>(list.top * static_cast<size_t>(rows) / count);
    int length = std::max(1, static_cast<int>(static_cast<size_t>(rows) * rows / count));
    for (int r = 0; r < rows; ++r) {
        bool inThumb = r >= thumb && r < thumb + length;
        grid.Put(cells.top + r, cells.right, inThumb ? '#' : ':', kAttrDim);
    }
}

// A drop-down list: its selection and a "v" in its first row; dropped, its
// items below, the highlighted one reversed.
void DrawComboBox(CellGrid& grid, const WindowView& v) {
    ComboBoxView combo;
    if (!ViewComboBox(v.hwnd, &combo)) {
        return;
    }
    CellRect cells = PixelsToCells(v.windowRect);
    CellRect first{cells.top, cells.left, cells.top, cells.right};
    // While the list is dropped the highlight belongs to the hot item below, so the first row
    // falls back to the underlined look even with the focus.
    uint8_t attr = v.focused && !combo.dropped ? kAttrReverse : kAttrUnderline;
    grid.Fill(first, attr);
    if (combo.selected >= 0 && static_cast<size_t>(combo.selected) < combo.items.size()) {
        grid.PutText(cells.top, cells.left, combo.items[static_cast<size_t>(combo.selected)], attr);
    }
    // Put after the selection's text, so the arrow stays visible when the text fills the row.
    grid.Put(cells.top, cells.right, 'v', attr);
    if (!combo.dropped) {
        return;
    }
    // The number of rows is not limited here; the caller's clip, set to the control's window
    // rectangle, cuts off what does not fit.
    for (size_t i = 0; i < combo.items.size(); ++i) {
        int row = cells.top + 1 + static_cast<int>(i);
        uint8_t itemAttr = static_cast<int>(i) == combo.hot ? kAttrReverse : kAttrNone;
        grid.Fill(CellRect{row, cells.left, row, cells.right}, itemAttr);
        grid.PutText(row, cells.left, combo.items[i], itemAttr);
    }
}

// Draws a window's visible children inside `clip` and registers their hit regions. Drawing goes by
// window class, and a class not named here leaves its cells untouched.
void DrawChildren(CellGrid& grid, HWND parent, const CellRect& clip, ScreenLayout* layout) {
    std::vector<WindowView> children;
    for (HWND h : ChildWindows(parent)) {
        WindowView v;
        if (ViewWindow(h, &v) && v.onScreen) {
            children.push_back(std::move(v));
        }
    }
    // Group boxes first: the controls inside them are drawn over their frame.
    std::stable_partition(children.begin(), children.end(), [](const WindowView& v) {
        return ClassIs(v, "BUTTON") && (v.style & kControlTypeMask) == BS_GROUPBOX;
    });
    for (const WindowView& v : children) {
        // Set anew for each child because the drawing of the one before may have narrowed it, as
        // the list branch does.
        grid.SetClip(clip);
        if (ClassIs(v, "EDIT")) {
            DrawEdit(grid, v);
            AddRegion(layout, PixelsToCells(v.windowRect).Intersect(clip), HitKind::Control,
                      v.hwnd);
        } else if (ClassIs(v, "BUTTON")) {
            DrawButton(grid, v, layout);
        } else if (ClassIs(v, "STATIC")) {
            DrawStatic(grid, v, layout);
        } else if (ClassIs(v, kHelpTextClass)) {
            CellRect cells = PixelsToCells(v.windowRect).Intersect(clip);
            DrawHelpText(grid, v, cells);
            AddRegion(layout, cells, HitKind::Control, v.hwnd);
        } else if (ClassIs(v, "LISTBOX") || ClassIs(v, "COMBOBOX")) {
            // The list drawings fill and write by their own rectangle, so the clip must hold both
            // the control and the parent's inner area.
            grid.SetClip(PixelsToCells(v.windowRect).Intersect(clip));
            ClassIs(v, "LISTBOX") ? DrawListBox(grid, v) : DrawComboBox(grid, v);
            AddRegion(layout, PixelsToCells(v.windowRect).Intersect(clip), HitKind::Control,
                      v.hwnd);
        }
    }
    grid.SetClip(clip);
}

// ---- Top-level windows ------------------------------------------------------------

// The menu bar's titles: " File " from the column after the left border.
void DrawMenuBar(CellGrid& grid, const WindowView& v, int row, const CellRect& frame,
                 const MenuTrack& menu, ScreenLayout* layout) {
    grid.SetClip(CellRect{row, frame.left + 1, row, frame.right - 1});
    grid.SetColour(kColourMenu);
    grid.Fill(CellRect{row, frame.left + 1, row, frame.right - 1});
    int col = frame.left + 1;
    std::vector<MenuItemView> titles = ViewMenu(v.menu);
    for (size_t i = 0; i < titles.size(); ++i) {
        // The open menu belongs to one window, so the title index alone is not enough: another
        // window's bar may have a title with the same number.
        bool selected = menu.window == v.hwnd && menu.title == static_cast<int>(i);
        uint8_t attr = selected ? kAttrReverse : kAttrNone;
        if (titles[i].state & MF_GRAYED) {
            attr |= kAttrDim;
        }
        // Each title takes its text plus a space on either side. With the frame at column 0, "
        // File " covers columns 1 to 6 and the next title starts at 7. The region is cut to the
        // bar, and DropDownAnchor relies on it: a title wholly cut off has no region, so its menu
        // is not drawn.
        int start = col;
        grid.Put(row, col++, ' ', attr);
        col = grid.PutMnemonicText(row, col, titles[i].text, attr);
        grid.Put(row, col++, ' ', attr);
        AddRegion(layout, CellRect{row, start, row, col - 1}.Intersect(grid.Clip()),
                  HitKind::MenuTitle, v.hwnd, static_cast<int>(i));
    }
    grid.SetColour(kColourDefault);
    grid.ResetClip();
}

void DrawMinimized(CellGrid& grid, const WindowView& v, ScreenLayout* layout) {
    CellRect cells = PixelsToCells(v.windowRect);
    // A minimised window is a strip one row high, whatever the height of its rectangle. Its region
    // also serves as the anchor for the system menu.
    cells.bottom = cells.top;
    grid.SetClip(cells);
    grid.Fill(cells, kAttrReverse);
    grid.PutText(cells.top, cells.left + 1, v.text, kAttrReverse);
    grid.ResetClip();
    AddRegion(layout, cells, HitKind::Minimized, v.hwnd);
}

// Draws one top-level window from the back forward: frame, caption line, menu bar, then children.
// The regions are added in the same order, so a click on a caption button finds the button before
// the caption, and the caption before the window.
void DrawTopLevel(CellGrid& grid, const WindowView& v, bool active, const MenuTrack& menu,
                  ScreenLayout* layout) {
    if (v.state == ShowState::Minimized) {
        DrawMinimized(grid, v, layout);
        return;
    }
    CellRect frame = PixelsToCells(v.windowRect);
    if (frame.Empty()) {
        return;
    }
    AddRegion(layout, frame, HitKind::Window, v.hwnd);
    uint8_t colour = v.isDialog ? kColourDialog : kColourDefault;
    grid.SetColour(colour);
    grid.Fill(frame);
    grid.Frame(frame, active ? kAttrBold : kAttrNone);
    grid.SetColour(kColourDefault);

    // The first row inside the frame; the menu bar uses it up when there is one, and the children
    // get the rest.
    int row = frame.top + 1;
    if (HasCaption(v)) {
        int right = frame.right - 1;
        // Buttons from the right end: close, then maximise/restore and
        // minimise for ordinary windows that have them.
        struct Button {
            const char* glyph;
            HitKind kind;
        };
        // Kept in order of importance from the right: the loop that draws them stops when space
        // runs out, so a narrow window loses minimise first and close last.
        std::vector<Button> buttons;
        if ((v.style & WS_SYSMENU) || !v.isDialog) {
            buttons.push_back({"[x]", HitKind::CloseButton});
        }
        if (!v.isDialog && (v.style & WS_MAXIMIZEBOX)) {
            buttons.push_back(
                {v.state == ShowState::Maximized ? "[v]" : "[^]", HitKind::MaximizeButton});
        }
        if (!v.isDialog && (v.style & WS_MINIMIZEBOX)) {
            buttons.push_back({"[_]", HitKind::MinimizeButton});
        }
        AddRegion(layout, CellRect{frame.top, frame.left, frame.top, frame.right}, HitKind::Caption,
                  v.hwnd);
        int left = frame.left;  // the last column before the title's space
        if ((v.style & WS_SYSMENU) || !v.isDialog) {
            // The system-menu box; the frame's corner beside it opens it too.
            grid.SetClip(CellRect{frame.top, frame.left, frame.top, frame.right - 1});
            // The box is drawn only when the frame is at least six columns wide. Below that `left`
            // stays at the corner, and the corner alone opens the system menu.
            if (frame.left + 4 < frame.right) {
                grid.PutText(frame.top, frame.left + 1, "[-]");
                left = frame.left + 3;
            }
            AddRegion(layout, CellRect{frame.top, frame.left, frame.top, left},
                      HitKind::SystemMenuBox, v.hwnd);
        }
        grid.SetClip(CellRect{frame.top, frame.left + 1, frame.top, frame.right - 1});
        for (const Button& b : buttons) {
            // A button must leave at least one column free after the system box. With a frame over
            // columns 0 to 19 and `left` at 3, the three buttons take 16 to 18, 13 to 15 and 10 to
            // 12, leaving `right` at 9.
            if (right - 2 <= left + 1) {
                break;
            }
            grid.PutText(frame.top, right - 2, b.glyph);
            AddRegion(layout, CellRect{frame.top, right - 2, frame.top, right}, b.kind, v.hwnd);
            right -= 3;
        }
        int space = right - left;  // columns between the system box and the buttons
        std::string title = " " + v.text + " ";
        int len = static_cast<int>(title.size());
        // Centred between the system box and the buttons: with left = 3 and right = 9 there are 6
        // columns, so " Hi " (4 long) starts at column 5. A longer title starts right after the
        // box and is cut by the clip before the buttons.
        int col = left + 1 + std::max(0, (space - len) / 2);
        grid.SetClip(CellRect{frame.top, left + 1, frame.top, right});
        if (active) {
            grid.SetColour(kColourTitle);
            // Reverses the whole stretch between box and buttons, not just the cells under the
            // title text.
            grid.AddAttr(CellRect{frame.top, left + 1, frame.top, right}, kAttrReverse);
        }
        grid.PutText(frame.top, col, title, active ? kAttrReverse | kAttrBold : kAttrNone);
        grid.SetColour(kColourDefault);
        grid.ResetClip();
    }
    if (v.menu != 0) {
        DrawMenuBar(grid, v, row, frame, menu, layout);
        ++row;
    }
    // Must come after the frame's region to win over it. A maximised window gets none, so its
    // corner cannot start a sizing drag.
    if (HasCaption(v) && (v.style & WS_THICKFRAME) && v.state == ShowState::Normal) {
        AddRegion(layout, CellRect{frame.bottom, frame.right, frame.bottom, frame.right},
                  HitKind::SizeCorner, v.hwnd);
    }
    CellRect inside{row, frame.left + 1, frame.bottom - 1, frame.right - 1};
    grid.SetColour(colour);
    DrawChildren(grid, v.hwnd, inside, layout);
    grid.SetColour(kColourDefault);
    grid.ResetClip();
}

// Where a drop-down hangs: below its title in the menu bar, the system menu
// below the caption's box or above a minimised window's strip. False when
// that place is not on screen.
bool DropDownAnchor(const MenuTrack& menu, const ScreenLayout& layout, int height, int* top,
                    int* left) {
    for (const HitRegion& r : layout.regions) {
        if (r.hwnd != menu.window) {
            continue;
        }
        // Works on the regions of the picture just drawn, so the windows must be rendered before
        // the drop-down. A minimised window's menu ends just above its strip: for a strip on row
        // 24 and a height of 9 it starts at row 15 and fills rows 15 to 23.
        bool match = menu.system
                         ? (r.kind == HitKind::SystemMenuBox || r.kind == HitKind::Minimized)
                         : (r.kind == HitKind::MenuTitle && r.index == menu.title);
        if (!match) {
            continue;
        }
        *left = r.rect.left;
        *top = r.kind == HitKind::Minimized ? std::max(0, r.rect.top - height) : r.rect.top + 1;
        return true;
    }
    return false;
}

// The open drop-down menu.
void DrawDropDown(CellGrid& grid, const MenuTrack& menu, ScreenLayout* layout) {
    WindowView v;
    if (!menu.dropped || !ViewWindow(menu.window, &v)) {
        return;
    }
    std::vector<MenuItemView> items;
    if (menu.system) {
        items = SystemMenuItems(menu.window);
    } else {
        std::vector<MenuItemView> titles =
            v.menu != 0 ? ViewMenu(v.menu) : std::vector<MenuItemView>{};
        // The title index is checked against the menu as it is now; a window with no menu bar has
        // an empty list, so the check fails for it too.
        if (menu.title < 0 || menu.title >= static_cast<int>(titles.size())) {
            return;
        }
        items = ViewMenu(titles[static_cast<size_t>(menu.title)].submenu);
    }
    int top = 0, left = 0;
    // The height passed on is the items plus the two border rows.
    if (items.empty() ||
        !DropDownAnchor(menu, *layout, static_cast<int>(items.size()) + 2, &top, &left)) {
        return;
    }
    int textWidth = 0;
    for (const MenuItemView& item : items) {
        std::string shown = GrayedText(item.text, (item.state & MF_GRAYED) != 0);
        textWidth = std::max(textWidth, static_cast<int>(StripMnemonic(shown).size()));
    }
    // The width leaves room for the borders, a check mark column before the text and two blanks
    // after it. With left = 10 and 8 columns of text the box ends at 22: the check mark stands in
    // 11, the text in 12 to 19.
    CellRect box{top, left, top + static_cast<int>(items.size()) + 1, left + textWidth + 4};
    // Keep it on the screen when the title is near the right edge.
    if (box.right >= grid.Cols()) {
        // On an 80-column screen a box over 70 to 82 moves 3 columns left, to 67 to 79. The shift
        // is limited to box.left, so a box wider than the screen starts at column 0 and loses its
        // right end instead.
        int shift = std::min(box.right - grid.Cols() + 1, box.left);
        box.left -= shift;
        box.right -= shift;
    }
    grid.ResetClip();
    grid.SetColour(kColourMenu);
    grid.Fill(box);
    grid.Frame(box);
    // The whole box is registered first with index -1, so a click on its border or a separator
    // counts as inside the menu but on no item, and does not reach the window beneath. The items'
    // own regions, added later, win over it.
    AddRegion(layout, box, HitKind::MenuItem, menu.window, -1, 0);
    for (size_t i = 0; i < items.size(); ++i) {
        int row = top + 1 + static_cast<int>(i);
        const MenuItemView& item = items[i];
        if (item.separator) {
            grid.Put(row, box.left, kGlyphTeeLeft);
            for (int c = box.left + 1; c < box.right; ++c) {
                grid.Put(row, c, kGlyphHLine);
            }
            grid.Put(row, box.right, kGlyphTeeRight);
            continue;
        }
        bool grayed = (item.state & MF_GRAYED) != 0;
        uint8_t attr = grayed ? kAttrDim : kAttrNone;
        if (menu.item == static_cast<int>(i)) {
            attr |= kAttrReverse;
        }
        CellRect line{row, box.left + 1, row, box.right - 1};
        grid.SetColour(grayed ? kColourGrayed : kColourMenu);
        // The whole line is filled first so that the highlight runs the full width of the box, not
        // only under the text.
        grid.Fill(line, attr);
        grid.SetClip(line);
        if (item.state & MF_CHECKED) {
            grid.Put(row, box.left + 1, kGlyphCheck, attr);
        }
        grid.PutMnemonicText(row, box.left + 2, GrayedText(item.text, grayed), attr);
        grid.SetColour(kColourMenu);
        grid.ResetClip();
        // Grayed items get a region as well; whoever handles the hit has to look at the item's
        // state.
        AddRegion(layout, line, HitKind::MenuItem, menu.window, static_cast<int>(i), item.id);
    }
}

}  // namespace

// Builds the system menu afresh from the window's present state, so the enabled items follow each
// minimise, maximise or restore. DrawDropDown uses the positions in this list as item indices, and
// the separator takes one too: Close is index 6. A window that cannot be viewed gives an empty
// list, and no menu is drawn.
std::vector<MenuItemView> SystemMenuItems(HWND hwnd) {
    WindowView v;
    if (!ViewWindow(hwnd, &v)) {
        return {};
    }
    bool normal = v.state == ShowState::Normal;
    bool dialog = v.isDialog;
    auto item = [](const char* text, UINT id, bool enabled) {
        MenuItemView m;
        m.text = text;
        m.id = id;
        m.state = enabled ? 0 : (MF_GRAYED | MF_DISABLED);
        return m;
    };
    std::vector<MenuItemView> items;
    items.push_back(item("&Restore", SC_RESTORE, !normal && !dialog));
    // Move needs a window in its normal state but is open to dialogs, unlike Size, Minimize and
    // Maximize, which also depend on the window's style bits.
    items.push_back(item("&Move", SC_MOVE, normal));
    items.push_back(item("&Size", SC_SIZE, normal && !dialog && (v.style & WS_THICKFRAME)));
    items.push_back(item("Mi&nimize", SC_MINIMIZE,
                         !dialog && (v.style & WS_MINIMIZEBOX) && v.state != ShowState::Minimized));
    items.push_back(item("Ma&ximize", SC_MAXIMIZE,
                         !dialog && (v.style & WS_MAXIMIZEBOX) && v.state != ShowState::Maximized));
    MenuItemView separator;
    separator.separator = true;
    items.push_back(separator);
    items.push_back(item("&Close", SC_CLOSE, true));
    return items;
}

// Turns a pixel rectangle, whose right and bottom lie outside it, into cells whose last row and
// column are included. Partly covered cells count: with cells 8 pixels wide, pixels 0 to 16 give
// columns 0 to 1 and 0 to 17 give 0 to 2. A zero-width rectangle on a cell boundary gives a right
// one less than its left.
CellRect PixelsToCells(const RECT& r) {
    return CellRect{FloorDiv(r.top, kCellHeight), FloorDiv(r.left, kCellWidth),
                    FloorDiv(r.bottom + kCellHeight - 1, kCellHeight) - 1,
                    FloorDiv(r.right + kCellWidth - 1, kCellWidth) - 1};
}

namespace {
// A wish, not a state: ActiveWindow honours it only while that window qualifies, so a stale handle
// here has no effect.
HWND g_preferred = 0;
}  // namespace

void PreferActiveWindow(HWND hwnd) {
    g_preferred = hwnd;
}

// Returns the preferred window if it is top-level, on screen and enabled, otherwise the last such
// window in AllWindows, which is also the one RenderScreen draws on top. Skipping disabled windows
// passes over an owner that a modal dialog has disabled. The result is 0 when none qualifies.
HWND ActiveWindow() {
    HWND active = 0;
    for (HWND h : AllWindows()) {
        WindowView v;
        if (ViewWindow(h, &v) && IsTopLevel(v) && v.onScreen && v.enabled) {
            if (h == g_preferred) {
                return h;
            }
            active = h;
        }
    }
    return active;
}

// Redraws the whole grid and rebuilds the hit regions with it. Windows are drawn in AllWindows
// order, later ones over earlier ones, and the open menu comes last to lie above them all. With
// `only` set, just that window and its own menu are drawn.
void RenderScreen(CellGrid& grid, const MenuTrack& menu, ScreenLayout* layout, HWND only) {
    ScreenLayout local;
    // DrawDropDown finds its anchor in the regions, so they are collected even when the caller
    // wants no layout.
    ScreenLayout* out = layout != nullptr ? layout : &local;
    // Clearing drops the regions of the previous picture and ends the life of any pointer HitTest
    // returned into this layout.
    out->regions.clear();
    grid.ResetClip();
    grid.Clear();
    HWND active = ActiveWindow();
    for (HWND h : AllWindows()) {
        WindowView v;
        if (ViewWindow(h, &v) && IsTopLevel(v) && v.onScreen && (only == 0 || h == only)) {
            DrawTopLevel(grid, v, h == active, menu, out);
        }
    }
    if (only == 0 || menu.window == only) {
        DrawDropDown(grid, menu, out);
    }
    grid.SetColour(kColourDefault);
    grid.ResetClip();
}

void SetLook(const RenderLook& look) {
    g_look = look;
}

std::string MessageBoxIcon(UINT type) {
    // The icon bits hold one number rather than separate flags: the value for the exclamation mark
    // contains the bits of both hand and question. They must therefore be compared whole.
    switch (type & 0x00F0) {  // the icon bits
        case MB_ICONHAND:
            return "X";
        case MB_ICONQUESTION:
            return "?";
        case MB_ICONEXCLAMATION:
            return "!";
        case MB_ICONASTERISK:
            return "i";
        default:
            return "";
    }
}

// Returns the topmost region at the cell, or null outside all of them. The pointer goes into the
// layout's own vector, so it holds only until regions are added or cleared.
const HitRegion* HitTest(const ScreenLayout& layout, int row, int col) {
    for (auto it = layout.regions.rbegin(); it != layout.regions.rend(); ++it) {
        if (it->rect.Contains(row, col)) {
            return &*it;
        }
    }
    return nullptr;
}

// Draws a prompt centred over whatever the grid holds. It neither clears the grid nor the layout,
// so it has to be called after RenderScreen; its regions, added last, then win over those of the
// windows it covers.
void DrawPrompt(CellGrid& grid, const PromptView& prompt, ScreenLayout* layout) {
    int indent = prompt.icon.empty() ? 0 : 4;  // "(!) " before the lines
    int width = static_cast<int>(prompt.caption.size()) + 4;
    for (const std::string& line : prompt.lines) {
        width = std::max(width, static_cast<int>(line.size()) + indent);
    }
    int buttonsWidth = 0;
    for (const std::string& b : prompt.buttons) {
        // Each button is its text plus four columns of brackets and spaces, and one column of gap,
        // matching the drawing loop below.
        buttonsWidth += static_cast<int>(StripMnemonic(b).size()) + 5;
    }
    width = std::max(width, buttonsWidth);
    if (prompt.hasInput) {
        width = std::max(width, 40);
    }
    // The 4 extra columns are the borders and a blank beside each, which `inside` takes off again.
    // The width is then held to the screen's.
    width = std::min(width + 4, std::max(grid.Cols(), 4));
    // Buttons need two rows, a blank one and their own, and the border two more. Two lines of text
    // with buttons make 2 + 2 + 2 = 6 rows.
    int height = static_cast<int>(prompt.lines.size()) + (prompt.hasInput ? 1 : 0) +
                 (prompt.buttons.empty() ? 0 : 2) + 2;
    height = std::min(height, std::max(grid.Rows(), 3));
    int top = std::max(0, (grid.Rows() - height) / 2);
    int left = std::max(0, (grid.Cols() - width) / 2);
    CellRect box{top, left, top + height - 1, left + width - 1};
    // Window 0 marks the prompt's own area, so a click beside its buttons does not reach the
    // window underneath.
    AddRegion(layout, box, HitKind::Window, 0);
    grid.ResetClip();
    grid.SetColour(kColourDialog);
    grid.Fill(box);
    grid.Frame(box, kAttrBold);
    std::string caption = " " + prompt.caption + " ";
    grid.SetClip(CellRect{box.top, box.left + 1, box.top, box.right - 1});
    grid.PutText(box.top, box.left + std::max(1, (width - static_cast<int>(caption.size())) / 2),
                 caption, kAttrBold | kAttrReverse);
    CellRect inside{box.top + 1, box.left + 2, box.bottom - 1, box.right - 2};
    grid.SetClip(inside);
    int row = inside.top;
    if (!prompt.icon.empty()) {
        grid.PutText(row, inside.left, "(" + prompt.icon + ")", kAttrBold);
    }
    for (const std::string& line : prompt.lines) {
        grid.PutText(row++, inside.left + indent, line);
    }
    if (prompt.hasInput) {
        int fieldWidth = inside.right - inside.left + 1;
        // Scroll the field by whole characters so the caret stays visible.
        std::string_view input(prompt.input);
        // The stored caret may lie past the end of the text; the substr calls below need it within
        // range.
        size_t caret = std::min(prompt.inputCaret, input.size());
        size_t first = 0;
        // Stops once the text before the caret is narrower than the field, which leaves a column
        // for the caret itself. With 45 single-width characters, the caret at the end and a field
        // of 40, `first` stops at 6 and the caret stands in the last column, 39 columns in.
        while (first < caret && ShownWidth(input.substr(first, caret - first)) >= fieldWidth) {
            first = NextCharacter(input, first);
        }
        CellRect field{row, inside.left, row, inside.right};
        ++row;
        grid.Fill(field, kAttrUnderline);
        std::string_view shown(prompt.input);
        shown = shown.substr(std::min(first, shown.size()));
        grid.PutText(field.top, field.left, shown,
                     prompt.inputSelected ? kAttrReverse : kAttrUnderline);
        grid.SetCursor(field.top, field.left + ShownWidth(input.substr(first, caret - first)));
    }
    if (!prompt.buttons.empty()) {
        // Buttons sit on the last inner row, not after the text, so they stay in view when the
        // height was cut to fit the screen.
        row = inside.bottom;
        int col = inside.left + std::max(0, (inside.right - inside.left + 1 - buttonsWidth) / 2);
        for (size_t i = 0; i < prompt.buttons.size(); ++i) {
            uint8_t attr = static_cast<int>(i) == prompt.selected ? kAttrReverse : kAttrNone;
            int start = col;
            col = grid.PutMnemonicText(row, col, "[ " + prompt.buttons[i] + " ]", attr);
            AddRegion(layout, CellRect{row, start, row, col - 1}, HitKind::PromptButton, 0,
                      static_cast<int>(i));
            ++col;
        }
        // An edit control drawn beneath may have placed the cursor, which would otherwise show
        // through a prompt that takes no text.
        if (!prompt.hasInput) {
            grid.HideCursor();
        }
    }
    grid.SetColour(kColourDefault);
    grid.ResetClip();
}

}  // namespace platform
