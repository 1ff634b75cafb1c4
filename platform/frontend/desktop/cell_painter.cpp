// The cell grid painted with SDL surfaces and SDL_ttf glyphs.
#include "platform/frontend/desktop/cell_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <wchar.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

// Paints a rectangle of grid cells onto an SDL surface, one fixed-size pixel box per cell. Paint
// walks the rectangle and hands each cell to PaintCell, which takes its colours from ColoursOf,
// fills the background, then draws a line piece, a check mark or a font glyph. Open picks the font
// size and sets the cell size used by all the pixel arithmetic; rendered glyphs stay cached until
// the font is replaced or closed. Close has to run before TTF_Quit, as the desktop front-end does
// it.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kFace = 0xD4D0C8;       // menus, dialogs, buttons
constexpr uint32_t kShadow = 0x808080;     // grayed text, frames
constexpr uint32_t kHighlight = 0x000080;  // the title bar, selections

SDL_Color Sdl(uint32_t rgb) {
    return SDL_Color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                     static_cast<Uint8>(rgb), 255};
}

// SDL cuts the box to the target's clip rectangle, so callers may pass boxes that run past the
// surface's edge.
void FillBox(SDL_Surface* target, int x, int y, int w, int h, uint32_t rgb) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(target, &r, SDL_MapRGB(target->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

// Relies on the line pieces having consecutive values from kGlyphHLine to kGlyphTeeRight; one
// outside that range would not reach PaintLine.
bool IsLine(char32_t glyph) {
    return glyph >= kGlyphHLine && glyph <= kGlyphTeeRight;
}

}  // namespace

CellColours ColoursOf(const Cell& cell) {
    CellColours c{kWhite, kBlack};
    switch (cell.colour) {
        case kColourTitle:
            c = {kHighlight, kWhite};
            break;
        case kColourMenu:
        case kColourDialog:
        case kColourStatus:
            c = {kFace, kBlack};
            break;
        case kColourGrayed:
            c = {kFace, kShadow};
            break;
        default:
            break;
    }
    // Reverse replaces the role's colours, except in the title, which is highlighted already. A
    // grayed cell keeps a muted text: 0xD4D0C8 on 0x000080 instead of white.
    if ((cell.attr & kAttrReverse) && cell.colour != kColourTitle) {
        c = {kHighlight, cell.colour == kColourGrayed ? kFace : kWhite};
    }
    // Reverse wins over dim, since grey text would be hard to read on the navy background.
    if ((cell.attr & kAttrDim) && !(cell.attr & kAttrReverse)) {
        c.foreground = kShadow;
    }
    return c;
}

CellPainter::~CellPainter() {
    Close();
}

// May be called again: the cache is then empty and font_ null, so the destructor does nothing
// after an explicit Close.
void CellPainter::Close() {
    DropGlyphs();
    if (font_ != nullptr) {
        TTF_CloseFont(font_);
        font_ = nullptr;
    }
}

void CellPainter::DropGlyphs() {
    for (auto& entry : glyphs_) {
        SDL_FreeSurface(entry.second);
    }
    glyphs_.clear();
}

bool CellPainter::Open(const std::string& fontFile, int cellWidth, int cellHeight,
                       std::string* error) {
    TTF_Font* font = TTF_OpenFont(fontFile.c_str(), cellHeight);
    if (font == nullptr) {
        *error = "cannot open the font " + fontFile + ": " + TTF_GetError();
        return false;
    }
    // The largest size whose line and widest usual character fit the cell.
    int size = cellHeight;
    // Tries sizes downwards from the cell height. If none fits, the font stays at 5, the last size
    // tried, and PaintCell's clipping keeps its glyphs inside their cells.
    for (; size > 4; --size) {
        TTF_SetFontSize(font, size);
        int advance = 0;
        if (TTF_GlyphMetrics(font, 'W', nullptr, nullptr, nullptr, nullptr, &advance) != 0) {
            // Without a metric for 'W' the height alone decides.
            advance = 0;
        }
        if (TTF_FontHeight(font) <= cellHeight && advance <= cellWidth) {
            break;
        }
    }
    // The cache key holds neither font nor size, so glyphs of the old font would otherwise be
    // found and drawn.
    DropGlyphs();
    if (font_ != nullptr) {
        TTF_CloseFont(font_);
    }
    font_ = font;
    fontFile_ = fontFile;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    ascent_ = TTF_FontAscent(font_);
    return true;
}

// The surface belongs to glyphs_ and must not be freed by the caller. The colour is part of the
// key because it is rendered into the pixels.
SDL_Surface* CellPainter::Glyph(char32_t ch, int style, uint32_t colour) {
    // A code point takes 21 bits, the style 8 above them, the colour the top.
    uint64_t key =
        (static_cast<uint64_t>(colour) << 32) | (static_cast<uint64_t>(style) << 24) | ch;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        return it->second;
    }
    // The cells hold Unicode code points (the front-ends' text rule).
    TTF_SetFontStyle(font_, style);
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, static_cast<Uint32>(ch), Sdl(colour));
    TTF_SetFontStyle(font_, TTF_STYLE_NORMAL);
    // A failed rendering is stored as null too, so it is not tried again at each paint.
    glyphs_.emplace(key, s);
    return s;
}

// Strokes run from the cell's edge to a shared middle pixel, so neighbouring pieces join without
// gaps. In an 8 x 16 cell at (0, 0) the middle is (4, 8): left covers columns 0 to 4, right 4 to
// 7, up rows 0 to 8, down 8 to 15.
void CellPainter::PaintLine(SDL_Surface* target, char32_t glyph, int x, int y, uint32_t colour) {
    int midX = x + cellWidth_ / 2;
    int midY = y + cellHeight_ / 2;
    int right = x + cellWidth_;
    int bottom = y + cellHeight_;
    bool left = false, toRight = false, up = false, down = false;
    switch (glyph) {
        case kGlyphHLine:
            left = toRight = true;
            break;
        case kGlyphVLine:
            up = down = true;
            break;
        case kGlyphTopLeft:
            toRight = down = true;
            break;
        case kGlyphTopRight:
            left = down = true;
            break;
        case kGlyphBottomLeft:
            toRight = up = true;
            break;
        case kGlyphBottomRight:
            left = up = true;
            break;
        case kGlyphTeeLeft:
            up = down = toRight = true;
            break;
        case kGlyphTeeRight:
            up = down = left = true;
            break;
        default:
            return;
    }
    if (left) {
        FillBox(target, x, midY, midX - x + 1, 1, colour);
    }
    if (toRight) {
        FillBox(target, midX, midY, right - midX, 1, colour);
    }
    if (up) {
        FillBox(target, midX, y, 1, midY - y + 1, colour);
    }
    if (down) {
        FillBox(target, midX, midY, 1, bottom - midY, colour);
    }
}

void CellPainter::PaintCell(SDL_Surface* target, const Cell& cell, int x, int y) {
    // A wide character's second cell is painted with its first.
    if (cell.glyph == kGlyphWideTail) {
        return;
    }
    CellColours colours = ColoursOf(cell);
    // ASCII skips the wcwidth call, whose answer depends on the locale. Values from 0x110000 up
    // are not Unicode code points and go neither to wcwidth nor to the font.
    int cells = cell.glyph >= 0x80 && cell.glyph < 0x110000 &&
                        wcwidth(static_cast<wchar_t>(cell.glyph)) == 2
                    ? 2
                    : 1;
    FillBox(target, x, y, cells * cellWidth_, cellHeight_, colours.background);
    if (IsLine(cell.glyph)) {
        PaintLine(target, cell.glyph, x, y,
                  colours.foreground == kBlack ? kShadow : colours.foreground);
    } else if (cell.glyph == kGlyphCheck) {
        // A check mark: a short stroke down to the right, a long one up.
        int bx = x + cellWidth_ / 4, by = y + cellHeight_ / 2;
        for (int i = 0; i < cellWidth_ / 4 + 1; ++i) {
            FillBox(target, bx + i, by + i, 1, 2, colours.foreground);
        }
        // The long stroke starts where the short one ends and climbs two pixels per column,
        // matching its two-pixel height so that it has no holes. In an 8 x 16 cell at (0, 0) the
        // short stroke takes columns 2 to 4 from row 8 to 10, the long one columns 4 to 7 from row
        // 10 up to 4.
        int mx = bx + cellWidth_ / 4, my = by + cellWidth_ / 4;
        for (int i = 0; i < cellWidth_ / 2 && mx + i < x + cellWidth_; ++i) {
            FillBox(target, mx + i, my - 2 * i, 1, 2, colours.foreground);
        }
    } else if (cell.glyph > ' ' && cell.glyph < 0x110000 && font_ != nullptr) {
        // The masked attribute bit goes to SDL_ttf unchanged as its style value.
        SDL_Surface* g = Glyph(cell.glyph, cell.attr & kAttrBold, colours.foreground);
        if (g != nullptr) {
            // Centred in its box; a glyph larger than the box starts at the top left and loses its
            // right or bottom part to the clip.
            SDL_Rect to{x + std::max(0, (cells * cellWidth_ - g->w) / 2),
                        y + std::max(0, (cellHeight_ - g->h) / 2), g->w, g->h};
            SDL_Rect clip{x, y, cells * cellWidth_, cellHeight_};
            SDL_SetClipRect(target, &clip);
            SDL_BlitSurface(g, nullptr, target, &to);
            // The clip must be lifted, or the fills of the following cells would be cut to this
            // one.
            SDL_SetClipRect(target, nullptr);
        }
    }
    if (cell.attr & kAttrUnderline) {
        // One pixel below the baseline of a vertically centred line of text: cell height 16, font
        // height 14 and ascent 11 give row 1 + 11 + 1 = 13. The minimum below keeps it on the
        // cell's last row at most.
        int baseline = y + std::max(0, (cellHeight_ - TTF_FontHeight(font_)) / 2) + ascent_ + 1;
        FillBox(target, x, std::min(baseline, y + cellHeight_ - 1), cellWidth_, 1,
                colours.foreground);
    }
}

void CellPainter::Paint(SDL_Surface* target, const CellGrid& grid, const CellRect& area, int x,
                        int y) {
    if (target == nullptr || area.Empty()) {
        return;
    }
    const Cell blank{};
    // The area's bottom and right are inclusive.
    for (int r = area.top; r <= area.bottom; ++r) {
        for (int c = area.left; c <= area.right; ++c) {
            // Checked before At is called, since the area may reach beyond the grid.
            bool inside = r >= 0 && c >= 0 && r < grid.Rows() && c < grid.Cols();
            PaintCell(target, inside ? grid.At(r, c) : blank, x + (c - area.left) * cellWidth_,
                      y + (r - area.top) * cellHeight_);
        }
    }
    // The caret: a thin bar at the left of its cell.
    if (grid.CursorVisible() && area.Contains(grid.CursorRow(), grid.CursorCol())) {
        // Drawn after the cells, whose backgrounds would cover it; 8-pixel cells give a bar of 1
        // pixel, 16-pixel cells one of 2.
        FillBox(target, x + (grid.CursorCol() - area.left) * cellWidth_,
                y + (grid.CursorRow() - area.top) * cellHeight_, std::max(1, cellWidth_ / 8),
                cellHeight_, kBlack);
    }
}

}  // namespace platform
