// view_test_support.h: what morvex-view's tests share: a PNG file read back with libpng, and a
// text cut into its lines.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

struct Picture {
  bool read = false;
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> rgb;
};

inline Picture ReadPng(const std::vector<uint8_t>& file) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return picture;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace morvex::testing
