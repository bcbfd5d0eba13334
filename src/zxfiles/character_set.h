// character_set.h: the shapes of the characters a listing shows, 8 x 8 pixels each: printable
// ASCII with the pound sign at 0x60 and the copyright sign at 0x7F as the machine has them, the
// block graphics, and the user-defined graphics as the letters they start as. The shapes are
// the project's own; drawing them into a picture is the listing picture's job.
#pragma once

#include <cstdint>

namespace morvex {

inline constexpr int kGlyphRows = 8;

// Fills `rows` with the eight pixel rows of character `code`, the top first, the leftmost pixel
// in bit 7. 0x20 to 0x7F are drawn, 0x80 to 0x8F are block graphics, 0x90 to 0xA4 the
// user-defined graphics A to U; any other code is blank.
void GlyphOf(uint8_t code, uint8_t rows[kGlyphRows]);

}  // namespace morvex
