#pragma once
// Writes a picture (RGBA, top row first) to a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace render {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace render
