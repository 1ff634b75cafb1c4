// The cell grid: clipped writes of glyphs, texts and frames.
#include "platform/frontend/terminal/cell_grid.h"

#include <algorithm>
#include <cctype>

#include "platform/frontend/frontend.h"

namespace platform {

// Holds a screen image as cells stored row by row and draws clipped text, fills and frames into
// it. Drawing funnels into Put, which checks the clip, mends wide characters it cuts in two and
// stamps the current colour; AddAttr alone restyles cells without touching their glyphs. A wide
// character is two cells, its glyph and then kGlyphWideTail, and readers rely on that pairing.
// Rectangles include their bottom row and right column, so an intersection with bottom below top
// or right below left covers nothing.
CellRect CellRect::Intersect(const CellRect& o) const {
    return CellRect{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom),
                    std::min(right, o.right)};
}

CellGrid::CellGrid(int rows, int cols) : rows_(0), cols_(0) {
    Resize(rows, cols);
}

// The old contents are not kept: each cell becomes blank. The clip is reset too, since the old one
// could reach outside the new size. Negative sizes count as 0.
void CellGrid::Resize(int rows, int cols) {
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), Cell{});
    ResetClip();
    colour_ = kColourDefault;
    cursorVisible_ = false;
}

// Unlike Resize, this leaves the clip as it was.
void CellGrid::Clear() {
    std::fill(cells_.begin(), cells_.end(), Cell{});
    colour_ = kColourDefault;
    cursorVisible_ = false;
}

void CellGrid::CopyCells(const CellGrid& other) {
    rows_ = other.rows_;
    cols_ = other.cols_;
    cells_ = other.cells_;
    clip_ = other.clip_;
    cursorVisible_ = other.cursorVisible_;
    cursorRow_ = other.cursorRow_;
    cursorCol_ = other.cursorCol_;
}

void CellGrid::SetClip(const CellRect& clip) {
    // Cutting the clip to the grid is what lets Writable serve as the bounds check before CellAt.
    // A new clip replaces the last one; they do not nest.
    clip_ = clip.Intersect(CellRect{0, 0, rows_ - 1, cols_ - 1});
}

void CellGrid::ResetClip() {
    clip_ = CellRect{0, 0, rows_ - 1, cols_ - 1};
}

bool CellGrid::Writable(int row, int col) const {
    return clip_.Contains(row, col);
}

// Does no range check, so callers test first. In a grid 80 columns wide, row 2, column 5 is index
// 165.
Cell& CellGrid::CellAt(int row, int col) {
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
}

void CellGrid::Put(int row, int col, char32_t glyph, uint8_t attr) {
    if (!Writable(row, col)) {
        return;
    }
    Cell& cell = CellAt(row, col);
    // No half of a wide character stays behind: the cell written was its
    // second (the first goes blank) or its first (the second does).
    if (cell.glyph == kGlyphWideTail && glyph != kGlyphWideTail && col > 0) {
        // Only the glyph changes, and it does so even when this neighbour lies outside the clip;
        // otherwise half a character would remain there.
        CellAt(row, col - 1).glyph = ' ';
    }
    // Without the cols_ test, the last column would look at the first cell of the next row.
    if (cell.glyph != kGlyphWideTail && col + 1 < cols_ &&
        CellAt(row, col + 1).glyph == kGlyphWideTail) {
        CellAt(row, col + 1).glyph = ' ';
    }
    cell = Cell{glyph, attr, colour_};
}

void CellGrid::PutChar(int row, int col, char32_t ch, int width, uint8_t attr) {
    if (width < 2) {
        Put(row, col, ch, attr);
        return;
    }
    // Both halves must be writable. At the clip's edge or in the last column the character is not
    // drawn, and a blank goes into whichever half can be written.
    if (Writable(row, col) && Writable(row, col + 1)) {
        Put(row, col, ch, attr);
        Put(row, col + 1, kGlyphWideTail, attr);
        return;
    }
    Put(row, col, ' ', attr);
    Put(row, col + 1, ' ', attr);
}

// Returns the cells the unit takes whether or not the clip let them through, so callers' columns
// stay right for text that starts left of the clip. `pos` must be inside `text`.
int CellGrid::PutUnit(int row, int col, std::string_view text, size_t pos, uint8_t attr,
                      size_t* len) {
    // Caught before NextShownUnit, which would turn a tab into the two cells ^I.
    if (text[pos] == '\t') {
        *len = 1;
        Put(row, col, ' ', attr);
        return 1;
    }
    ShownUnit unit = NextShownUnit(text, pos);
    *len = unit.len;
    if (unit.ch != 0) {
        PutChar(row, col, unit.ch, unit.width, attr);
        return unit.width;
    }
    // A form is ASCII, one cell per letter, and each letter is clipped on its own.
    for (int k = 0; k < unit.width; ++k) {
        Put(row, col + k, static_cast<unsigned char>(unit.form[k]), attr);
    }
    return unit.width;
}

// Returns the column after the text, which may lie beyond the clip or the grid, so a caller can go
// on drawing from there.
int CellGrid::PutText(int row, int col, std::string_view text, uint8_t attr) {
    for (size_t pos = 0; pos < text.size();) {
        size_t len = 1;
        col += PutUnit(row, col, text, pos, attr, &len);
        pos += len;
    }
    return col;
}

int CellGrid::PutMnemonicText(int row, int col, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size();) {
        uint8_t a = attr;
        // "&Open" underlines the O, "&&" draws one plain '&', and a lone '&' at the end is drawn
        // as itself. Skipping the marker first means PutUnit sees the whole character, so the
        // underline covers all its cells.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&') {
                a = static_cast<uint8_t>(attr | kAttrUnderline);
            }
        }
        size_t len = 1;
        col += PutUnit(row, col, text, i, a, &len);
        i += len;
    }
    return col;
}

void CellGrid::Fill(const CellRect& rect, uint8_t attr) {
    for (int r = rect.top; r <= rect.bottom; ++r) {
        for (int c = rect.left; c <= rect.right; ++c) {
            Put(r, c, ' ', attr);
        }
    }
}

void CellGrid::Frame(const CellRect& rect, uint8_t attr) {
    // An empty rectangle would skip both loops but still get its four corners.
    if (rect.Empty()) {
        return;
    }
    for (int c = rect.left + 1; c < rect.right; ++c) {
        Put(rect.top, c, kGlyphHLine, attr);
        Put(rect.bottom, c, kGlyphHLine, attr);
    }
    for (int r = rect.top + 1; r < rect.bottom; ++r) {
        Put(r, rect.left, kGlyphVLine, attr);
        Put(r, rect.right, kGlyphVLine, attr);
    }
    // The edge loops leave the corners out. In a frame one row high the top and bottom coincide,
    // and the bottom corners, written last, are the ones that stay.
    Put(rect.top, rect.left, kGlyphTopLeft, attr);
    Put(rect.top, rect.right, kGlyphTopRight, attr);
    Put(rect.bottom, rect.left, kGlyphBottomLeft, attr);
    Put(rect.bottom, rect.right, kGlyphBottomRight, attr);
}

// Attribute bits are only added, never cleared. The colour changes only when one other than the
// default is set, so highlighting with the default keeps each cell's own colour.
void CellGrid::AddAttr(const CellRect& rect, uint8_t attr) {
    for (int r = rect.top; r <= rect.bottom; ++r) {
        for (int c = rect.left; c <= rect.right; ++c) {
            if (Writable(r, c)) {
                Cell& cell = cells_[static_cast<size_t>(r) * static_cast<size_t>(cols_) +
                                    static_cast<size_t>(c)];
                cell.attr = static_cast<uint8_t>(cell.attr | attr);
                if (colour_ != kColourDefault) {
                    cell.colour = colour_;
                }
            }
        }
    }
}

// Outside the grid this answers a shared blank cell, so readers need no range check. A reference
// into the grid lasts only until Resize or CopyCells changes the cells.
const Cell& CellGrid::At(int row, int col) const {
    static const Cell blank{};
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
        return blank;
    }
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
}

std::string CellGrid::RowText(int row) const {
    std::string out;
    // Counts cells, not characters: a wide character's tail adds nothing, so the string can hold
    // fewer characters than cols_.
    for (int c = 0; c < cols_; ++c) {
        out += GlyphText(At(row, c).glyph);
    }
    return out;
}

std::string CellGrid::Text() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        out += RowText(r);
        out += '\n';
    }
    return out;
}

// A position off the grid hides the cursor and leaves the stored row and column alone. The clip
// plays no part.
void CellGrid::SetCursor(int row, int col) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
        cursorVisible_ = false;
        return;
    }
    cursorVisible_ = true;
    cursorRow_ = row;
    cursorCol_ = col;
}

std::string GlyphText(char32_t glyph) {
    switch (glyph) {
        case kGlyphHLine:
            return "-";
        case kGlyphVLine:
            return "|";
        case kGlyphTopLeft:
        case kGlyphTopRight:
        case kGlyphBottomLeft:
        case kGlyphBottomRight:
        case kGlyphTeeLeft:
        case kGlyphTeeRight:
            return "+";
        case kGlyphCheck:
            return "*";
        case kGlyphWideTail:
            return "";
        default:
            break;
    }
    // The special glyphs have been dealt with above; any other value past U+10FFFF has no UTF-8
    // form.
    if (glyph >= 0x110000) {
        return "?";
    }
    // UTF-8 of the character.
    std::string out;
    if (glyph < 0x80) {
        out += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        // The lead takes the high bits and each following byte six more: U+00E9 gives 0xC0 | 3 and
        // 0x80 | 0x29, that is C3 A9.
        out += static_cast<char>(0xC0 | (glyph >> 6));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else if (glyph < 0x10000) {
        out += static_cast<char>(0xE0 | (glyph >> 12));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (glyph >> 18));
        out += static_cast<char>(0x80 | ((glyph >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    }
    return out;
}

std::string StripMnemonic(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The same rule for '&' as PutMnemonicText, so the result is the text that one draws:
        // "Save &As" gives "Save As", "&&" gives "&", and a final '&' stays.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

}  // namespace platform
