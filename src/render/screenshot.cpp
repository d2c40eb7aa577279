/*
 * Encodes a pixel buffer as PNG once it holds four bytes for every pixel: a 2 by 2 picture needs
 * 16.
 */
#include "render/screenshot.h"

#include <stb/stb_image_write.h>

namespace render {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace render
