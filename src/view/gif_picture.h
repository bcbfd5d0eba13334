// gif_picture.h: a picture that FLASHes as the bytes of an animated GIF through giflib: its two
// phases in turn, each shown for the machine's 320 ms, for ever. Built only where giflib is
// found (MORVEX_HAVE_GIFLIB); elsewhere GIF pictures are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

// True when this build writes GIF files.
[[nodiscard]] bool GifPicturesBuilt();

// Encodes `frames` (one or two) pictures of `width` x `height` RGBA pixels as a GIF, looping
// through them when there are two. Returns true with the file's bytes in `gif`, or false when
// the pictures hold more than 256 colours together, the encoder failed, or GIF is not built.
[[nodiscard]] bool EncodeGif(const std::vector<const uint8_t*>& frames, int width, int height,
                             int delayMilliseconds, std::vector<uint8_t>& gif);

}  // namespace morvex
