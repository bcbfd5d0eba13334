// listing_picture.h: a BASIC program's listing as the machine draws it: 32 columns of 8 x 8
// characters in the project's own character set (character_set.h), line numbers in four
// columns, keywords with the machine's spacing, long lines wrapped at the right edge, and the
// colour codes in a line (INK, PAPER, FLASH, BRIGHT, INVERSE, OVER) applied to what follows
// them up to the line's end, each line starting in black ink on white paper. AT and TAB are
// not followed; hidden numbers stay hidden, as they do on the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxfiles/basic_listing.h"

namespace morvex {

inline constexpr int kListingColumns = 32;

struct ListingPictureSize {
  int width = 0;         // 256
  int height = 0;        // 8 per row of characters, at least one row
  bool flashes = false;  // some character is drawn with FLASH
};

// The size of the program's listing picture, before any scale.
[[nodiscard]] ListingPictureSize ListingPictureSizeOf(const BasicProgram& program);

// Draws the listing as RGBA (alpha 255), `scale` x `scale` pixels per pixel (1 or more), in
// FLASH phase `flashPhase` (1: ink and paper swapped where FLASH is on): exactly width x height
// x scale^2 x 4 bytes.
void DrawListing(const BasicProgram& program, int flashPhase, int scale, uint8_t* rgba);

}  // namespace morvex
