// png_picture.h: a screen as the bytes of a PNG file: an indexed picture whose palette is the
// Spectrum's sixteen colours (screen_image.h names their values). Writing the file is the run's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

// Encodes `size` bytes of screen memory, in the first FLASH phase, as a PNG of exactly
// 256 x `scale` by 192 x `scale` pixels, no border. Returns true with the file's bytes in
// `png`, or false when the encoder failed (out of memory).
[[nodiscard]] bool EncodeScreenPng(const uint8_t* screen, std::size_t size, int scale,
                                   std::vector<uint8_t>& png);

}  // namespace morvex
