// png_picture.h: a picture as the bytes of a PNG file, from its RGBA pixels (the alpha left out).
// Drawing the picture is zxfiles' job; writing the file is the run's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

// Encodes `width` x `height` RGBA pixels, rows from the top, as a PNG of RGB pixels. Returns
// true with the file's bytes in `png`, or false when the encoder failed (out of memory).
[[nodiscard]] bool EncodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& png);

}  // namespace morvex
