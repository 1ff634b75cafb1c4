// An in-memory screen of character cells, each a glyph and attributes. The
// terminal front-end draws the window system into it and copies it to the
// terminal; tests read it back as text.
//
// Invariants: the grid always holds Rows() x Cols() cells; every write
// outside the grid or outside the current clip rectangle is dropped, so
// drawing code never needs to check bounds itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Glyphs: below 0x110000 the Unicode character drawn (text goes in by the
// front-ends' one rule, NextShownUnit, so only printable characters and
// ASCII forms get there); the line-drawing pieces and marks have their own
// codes above Unicode's range.
enum Glyph : char32_t {
    kGlyphHLine = 0x110000,
    kGlyphVLine,
    kGlyphTopLeft,
    kGlyphTopRight,
    kGlyphBottomLeft,
    kGlyphBottomRight,
    kGlyphTeeLeft,   // a separator's left end
    kGlyphTeeRight,  // a separator's right end
    kGlyphCheck,     // a checked menu item
    // The second cell of a wide character, drawn with the first. A wide
    // character is never found half: writing over either cell blanks the
    // other.
    kGlyphWideTail,
};

enum CellAttr : uint8_t {
    kAttrNone = 0,
    kAttrBold = 1,
    kAttrReverse = 2,
    kAttrUnderline = 4,
    kAttrDim = 8,
    kAttrItalic = 16,
};

// What a cell belongs to, for terminals with colours; a terminal without
// them shows the attributes alone.
enum CellColour : uint8_t {
    kColourDefault = 0,
    kColourTitle,   // the active window's title bar
    kColourMenu,    // menu bars and drop-downs
    kColourDialog,  // dialogs and prompt boxes
    kColourGrayed,  // a grayed item in a menu
    kColourStatus,  // the bottom status line
};

struct Cell {
    char32_t glyph = ' ';
    uint8_t attr = kAttrNone;
    uint8_t colour = kColourDefault;
    bool operator==(const Cell&) const = default;
};

// A rectangle of cells, bounds inclusive. Empty when bottom < top or
// right < left.
struct CellRect {
    int top = 0, left = 0, bottom = -1, right = -1;
    bool Empty() const { return bottom < top || right < left; }
    bool Contains(int row, int col) const {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
    CellRect Intersect(const CellRect& o) const;
};

class CellGrid {
public:
    CellGrid(int rows, int cols);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // New size, all cells blank; the clip becomes the whole grid.
    void Resize(int rows, int cols);
    // All cells blank (attributes cleared); the clip stays.
    void Clear();

    // Writes are limited to `clip` (intersected with the grid) until the
    // next SetClip or ResetClip.
    void SetClip(const CellRect& clip);
    void ResetClip();
    CellRect Clip() const { return clip_; }
    // The colour that writes give their cells until the next SetColour;
    // Resize and Clear set it back to the default.
    void SetColour(uint8_t colour) { colour_ = colour; }
    uint8_t Colour() const { return colour_; }
    // The cells, cursor and size of `other` (a copy of what was shown).
    void CopyCells(const CellGrid& other);

    void Put(int row, int col, char32_t glyph, uint8_t attr = kAttrNone);
    // A character `width` cells wide (1 or 2) at `col`; a wide one whose two
    // cells the clip does not both take shows as blanks in the cell it has.
    void PutChar(int row, int col, char32_t ch, int width, uint8_t attr = kAttrNone);
    // Writes `text` from `col` on, by the front-ends' rule for text on a
    // terminal (NextShownUnit): a character of the locale in its cells
    // (wcwidth), a control or a byte that is no character in its ASCII form
    // (^[, \x9b, \xff), a tab as a blank, so no byte can move the
    // terminal's cursor. Returns the column after the last one written to
    // (clipped cells count).
    int PutText(int row, int col, std::string_view text, uint8_t attr = kAttrNone);
    // As PutText, but '&' marks the next character as the mnemonic
    // (underlined) and is not shown; "&&" shows one '&'.
    int PutMnemonicText(int row, int col, std::string_view text, uint8_t attr = kAttrNone);
    // Fills a rectangle with blanks of `attr`.
    void Fill(const CellRect& rect, uint8_t attr = kAttrNone);
    // A frame of line-drawing glyphs along the rectangle's edges; the inside
    // is left as it is.
    void Frame(const CellRect& rect, uint8_t attr = kAttrNone);
    // Adds `attr` to the cells of a rectangle (a highlight).
    void AddAttr(const CellRect& rect, uint8_t attr);

    const Cell& At(int row, int col) const;
    // One row as text for tests and captures: line pieces as '+', '-', '|',
    // the check mark as '*', characters in UTF-8 (a wide one's second cell
    // adds nothing).
    std::string RowText(int row) const;
    // Every row, each ended by '\n'.
    std::string Text() const;

    // Where the terminal's cursor goes (the caret), or hidden.
    void SetCursor(int row, int col);
    void HideCursor() { cursorVisible_ = false; }
    bool CursorVisible() const { return cursorVisible_; }
    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }

private:
    bool Writable(int row, int col) const;
    Cell& CellAt(int row, int col);
    // Puts one unit of text (NextShownUnit) at col; returns its width.
    int PutUnit(int row, int col, std::string_view text, size_t pos, uint8_t attr, size_t* len);

    int rows_;
    int cols_;
    std::vector<Cell> cells_;
    CellRect clip_;
    uint8_t colour_ = kColourDefault;
    bool cursorVisible_ = false;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
};

// Text form of a glyph for tests: the character in UTF-8, the ASCII
// stand-in of a line piece or mark, nothing for a wide character's second
// cell.
std::string GlyphText(char32_t glyph);
// Mnemonic text without its '&' markers ("E&xit" -> "Exit").
std::string StripMnemonic(std::string_view text);

}  // namespace platform
