// Writes 8-bit RGBA images as PNG files, compressed with zlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// `pixels` holds width x height values 0xAARRGGBB, rows top first. False
// with the reason in *error when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string* error);

}  // namespace tools
