// Writes 8-bit RGBA images as PNG files: zlib's stored (uncompressed)
// blocks, so it needs no library; the files are larger than compressed ones
// and are read by every PNG reader.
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
