// The program's icon as a bitmap, drawn by code at any size: a blue tile
// with two white pages and an orange arrow from the one to the other (a file
// going across). The window's icon and the installed icons (16, 32, 48, 64
// pixels) are drawn from it.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// size x size pixels, rows top first, each 0xAARRGGBB (not premultiplied).
std::vector<uint32_t> ProgramIconPixels(int size);

}  // namespace platform
