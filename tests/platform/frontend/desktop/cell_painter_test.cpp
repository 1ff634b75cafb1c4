// The cell painter on a plain surface: colours, glyph ink and line pieces at
// known pixels.
#include "platform/frontend/desktop/cell_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/frontend/desktop/font_lookup.h"
#include "tests/platform/frontend/desktop/desktop_test_support.h"

namespace {

using desktop_test::HasInk;
using desktop_test::PixelAt;

// Each test fills a cell grid, has the painter draw part of it onto a small off-screen surface,
// and reads pixels back. SetUp opens the painter with a monospace font at 8 by 16 pixels a cell,
// so the cell at row r, column c of a painted area starts at pixel (8c, 16r).
class CellPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        std::string error;
        std::string font = platform::FindMonospaceFont(&error);
        ASSERT_FALSE(font.empty()) << error;
        ASSERT_TRUE(painter.Open(font, 8, 16, &error)) << error;
        // Room for six columns and two rows, 48 by 32 pixels. The format has no alpha, so pixels
        // compare directly with 0xRRGGBB values.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 8 * 6, 16 * 2, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr);
    }
    void TearDown() override {
        // This also runs when SetUp stops early; the surface is then still null, which SDL
        // accepts.
        SDL_FreeSurface(surface);
        // The font must be closed before TTF_Quit shuts the library down.
        painter.Close();
        TTF_Quit();
    }
    platform::CellPainter painter;
    SDL_Surface* surface = nullptr;
};

TEST_F(CellPainterTest, CellsArePaintedAtTheirPlaceInTheirColours) {
    platform::CellGrid grid(2, 6);
    grid.Put(0, 1, 'M');
    // The colour applies to the cells put after it, so it has to be set before each Put.
    grid.SetColour(platform::kColourTitle);
    grid.Put(0, 2, ' ');
    grid.SetColour(platform::kColourMenu);
    grid.Put(0, 3, ' ');
    grid.SetColour(platform::kColourDefault);
    grid.Put(0, 4, ' ', platform::kAttrReverse);
    grid.Put(1, 0, platform::kGlyphHLine);
    grid.Put(1, 1, platform::kGlyphVLine);
    // The corners are top, left, bottom, right, both ends included: rows 0 to 1, columns 0 to 5.
    painter.Paint(surface, grid, platform::CellRect{0, 0, 1, 5});

    EXPECT_EQ(PixelAt(surface, 1, 1), 0xFFFFFFu) << "blank cell";
    EXPECT_TRUE(HasInk(surface, 8, 0, 8, 16)) << "the M";
    EXPECT_FALSE(HasInk(surface, 0, 0, 8, 16)) << "ink left of the M";
    EXPECT_EQ(PixelAt(surface, 16 + 1, 1), 0x000080u) << "title colour";
    EXPECT_EQ(PixelAt(surface, 24 + 1, 1), 0xD4D0C8u) << "menu face";
    EXPECT_EQ(PixelAt(surface, 32 + 1, 1), 0x000080u) << "reversed = highlight";
    // Line pieces run through the cell's middle.
    EXPECT_EQ(PixelAt(surface, 0, 16 + 8), 0x808080u);
    // Ink at both x = 0 and x = 7 means neighbouring pieces join without a gap.
    EXPECT_EQ(PixelAt(surface, 7, 16 + 8), 0x808080u);
    EXPECT_EQ(PixelAt(surface, 4, 16 + 2), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(surface, 8 + 4, 16 + 0), 0x808080u);
    EXPECT_EQ(PixelAt(surface, 8 + 4, 16 + 15), 0x808080u);
}

// An area that starts inside the grid paints its first cell at (0, 0).
TEST_F(CellPainterTest, AreaIsPaintedFromTheSurfacesOrigin) {
    platform::CellGrid grid(4, 10);
    grid.Put(2, 5, 'W');
    // The W at row 2, column 5 must land at pixel (0, 0), not (40, 32).
    painter.Paint(surface, grid, platform::CellRect{2, 5, 3, 10});
    EXPECT_TRUE(HasInk(surface, 0, 0, 8, 16));
    EXPECT_FALSE(HasInk(surface, 8, 0, 8, 16));
}

TEST_F(CellPainterTest, UnopenableFontIsReportedAndTheOldOneKept) {
    std::string error;
    // SetUp already opened a working font, which this failure must leave in use.
    EXPECT_FALSE(painter.Open("/nonexistent/font.ttf", 8, 16, &error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
    EXPECT_TRUE(painter.IsOpen());
    platform::CellGrid grid(1, 2);
    grid.Put(0, 0, 'M');
    painter.Paint(surface, grid, platform::CellRect{0, 0, 0, 1});
    EXPECT_TRUE(HasInk(surface, 0, 0, 8, 16));
}

}  // namespace
