// png_picture.cc: pictures through libpng's simplified writer.
#include "view/png_picture.h"

#include <png.h>

namespace morvex {

bool EncodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
    rgb[pixel * 3] = rgba[pixel * 4];
    rgb[pixel * 3 + 1] = rgba[pixel * 4 + 1];
    rgb[pixel * 3 + 2] = rgba[pixel * 4 + 2];
  }
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  if (png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  png.resize(bytes);
  const bool written =
      png_image_write_to_memory(&image, png.data(), &bytes, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!written) return false;
  png.resize(bytes);
  return true;
}

}  // namespace morvex
