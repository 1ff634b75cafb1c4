// Draws the terminal front-end's cell grid in pixels: each cell a box of
// CellWidth() x CellHeight() pixels with its glyph in a TrueType font, the
// colour roles as the old desktop's colours (white panes, grey menus and
// dialogs, a navy title bar and highlight, grey for what is grayed), the
// line pieces as thin lines through the cell and the check mark drawn.
//
// Glyphs are rendered once per (byte, style, colour) and kept, so a paint is
// fills and blits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/frontend/terminal/cell_grid.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace platform {

// The colours a cell is painted with (0xRRGGBB).
struct CellColours {
    uint32_t background = 0;
    uint32_t foreground = 0;
};
CellColours ColoursOf(const Cell& cell);

class CellPainter {
public:
    CellPainter() = default;
    ~CellPainter();
    CellPainter(const CellPainter&) = delete;
    CellPainter& operator=(const CellPainter&) = delete;

    // Opens the font file at the largest size whose characters fit a cell of
    // cellWidth x cellHeight pixels. False with the reason in *error when the
    // file cannot be opened; the painter then keeps the font it had.
    bool Open(const std::string& fontFile, int cellWidth, int cellHeight, std::string* error);
    // Closes the font (before the font library ends).
    void Close();
    bool IsOpen() const { return font_ != nullptr; }
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    const std::string& FontFile() const { return fontFile_; }

    // Paints the cells of `area` (grid coordinates; cells outside the grid
    // are blank) onto `target`, the area's top-left cell at pixel (x, y).
    void Paint(SDL_Surface* target, const CellGrid& grid, const CellRect& area, int x = 0,
               int y = 0);

private:
    void PaintCell(SDL_Surface* target, const Cell& cell, int x, int y);
    void PaintLine(SDL_Surface* target, char32_t glyph, int x, int y, uint32_t colour);
    SDL_Surface* Glyph(char32_t ch, int style, uint32_t colour);
    void DropGlyphs();

    TTF_Font* font_ = nullptr;
    std::string fontFile_;
    int cellWidth_ = 8;
    int cellHeight_ = 16;
    int ascent_ = 12;
    std::unordered_map<uint64_t, SDL_Surface*> glyphs_;
};

}  // namespace platform
