// png_picture.cc: screen pixels through libpng's simplified writer.
#include "view/png_picture.h"

#include <png.h>

#include "zxfiles/screen_image.h"

namespace morvex {

bool EncodeScreenPng(const uint8_t* screen, std::size_t size, int scale,
                     std::vector<uint8_t>& png) {
  const auto factor = static_cast<std::size_t>(scale < 1 ? 1 : scale);
  std::vector<uint8_t> indices(kScreenPixels);
  RenderScreen(screen, size, 0, indices.data());
  const std::size_t width = kScreenWidth * factor;
  const std::size_t height = kScreenHeight * factor;
  std::vector<uint8_t> scaled(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      scaled[y * width + x] = indices[(y / factor) * kScreenWidth + x / factor];
    }
  }
  uint8_t colourMap[16 * 3];
  for (int index = 0; index < 16; ++index) {
    const PaletteColour colour = SpectrumColour(index);
    colourMap[index * 3] = colour.red;
    colourMap[index * 3 + 1] = colour.green;
    colourMap[index * 3 + 2] = colour.blue;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  png_alloc_size_t bytes = 0;
  if (png_image_write_to_memory(&image, nullptr, &bytes, 0, scaled.data(), 0, colourMap) == 0) {
    png_image_free(&image);
    return false;
  }
  png.resize(bytes);
  const bool written =
      png_image_write_to_memory(&image, png.data(), &bytes, 0, scaled.data(), 0, colourMap) != 0;
  png_image_free(&image);
  if (!written) return false;
  png.resize(bytes);
  return true;
}

}  // namespace morvex
