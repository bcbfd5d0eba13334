// listing_picture_test.cc: the character set's shapes that follow rules (block graphics, the
// user-defined graphics), and listings drawn as pictures: wrapping, colour codes up to the line's
// end, FLASH, and exactly the picture's bytes written.
#include "zxfiles/listing_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/basic_program.h"
#include "zxfiles/character_set.h"

namespace morvex {
namespace {
using testing::BasicLine;

using Bytes = std::vector<uint8_t>;

TEST(CharacterSet, BlockGraphicsAndUserGraphicsFollowTheMachine) {
  struct Case {
    uint8_t code;
    uint8_t top;  // rows 0-3 and 4-7
    uint8_t bottom;
  };
  const Case cases[] = {
      {0x80, 0x00, 0x00}, {0x81, 0x0F, 0x00}, {0x82, 0xF0, 0x00},
      {0x84, 0x00, 0x0F}, {0x88, 0x00, 0xF0}, {0x8F, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    uint8_t rows[kGlyphRows];
    GlyphOf(c.code, rows);
    for (int row = 0; row < kGlyphRows; ++row) EXPECT_EQ(rows[row], row < 4 ? c.top : c.bottom);
  }
  uint8_t udg[kGlyphRows];
  uint8_t letter[kGlyphRows];
  GlyphOf(0x90, udg);
  GlyphOf('A', letter);
  EXPECT_EQ(Bytes(udg, udg + 8), Bytes(letter, letter + 8));
  GlyphOf(0xA4, udg);
  GlyphOf('U', letter);
  EXPECT_EQ(Bytes(udg, udg + 8), Bytes(letter, letter + 8));
  GlyphOf(0x20, udg);
  EXPECT_EQ(Bytes(udg, udg + 8), Bytes(8, 0));
  // Every printable character but the blank has a shape, and no two are the same.
  std::vector<Bytes> seen;
  for (int code = 0x21; code < 0x80; ++code) {
    uint8_t rows[kGlyphRows];
    GlyphOf(static_cast<uint8_t>(code), rows);
    const Bytes shape(rows, rows + 8);
    EXPECT_NE(shape, Bytes(8, 0)) << code;
    for (const Bytes& other : seen) EXPECT_NE(shape, other) << code;
    seen.push_back(shape);
  }
}

// Draws the program at scale 1 into a buffer with guard bytes after it, checks them and that
// every pixel was written, and returns the pixels.
Bytes Drawn(const Bytes& program, int phase, ListingPictureSize& size) {
  BasicProgram basic{program.data(), program.size(), kNoAutostart};
  size = ListingPictureSizeOf(basic);
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
  Bytes rgba(bytes + 32, 0xA5);
  DrawListing(basic, phase, 1, rgba.data());
  for (std::size_t at = bytes; at < rgba.size(); ++at) EXPECT_EQ(rgba[at], 0xA5);
  for (std::size_t at = 3; at < bytes; at += 4) EXPECT_EQ(rgba[at], 0xFF);
  rgba.resize(bytes);
  return rgba;
}

// The colours of cell (column, row) other than its paper.
Bytes CellInk(const Bytes& rgba, int column, int row, const Bytes& paper) {
  for (int y = row * 8; y < row * 8 + 8; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 256 + x) * 4];
      Bytes colour(p, p + 3);
      if (colour != paper) return colour;
    }
  }
  return {};
}

TEST(ListingPicture, ColourCodesLastToTheLineEndAndLongLinesWrap) {
  const Bytes white = {0xD7, 0xD7, 0xD7};
  Bytes program = BasicLine(1, {0xF5, 0x10, 2, 'R', 0x13, 1, 'B', 0x14, 1, 'I'});
  Bytes wrapped = BasicLine(2, Bytes(40, 'X'));
  program.insert(program.end(), wrapped.begin(), wrapped.end());
  ListingPictureSize size;
  const Bytes rgba = Drawn(program, 0, size);
  EXPECT_EQ(size.width, 256);
  EXPECT_EQ(size.height, 3 * 8);  // "   2" and 40 X: 44 columns, two rows
  EXPECT_FALSE(size.flashes);
  // "   1 PRINT R": PRINT from column 5, the R in column 11, B in 12, I in 13.
  EXPECT_EQ(CellInk(rgba, 5, 0, white), (Bytes{0, 0, 0}));
  EXPECT_EQ(CellInk(rgba, 11, 0, white), (Bytes{0xD7, 0, 0}));
  EXPECT_EQ(CellInk(rgba, 12, 0, {0xFF, 0xFF, 0xFF}), (Bytes{0xFF, 0, 0}));  // BRIGHT red
  // INVERSE: the cell's paper is the ink, red at BRIGHT; its shape in white.
  EXPECT_EQ(CellInk(rgba, 13, 0, {0xFF, 0, 0}), (Bytes{0xFF, 0xFF, 0xFF}));
  // The next line starts again in black on white; its text wraps to column 0 of the next row.
  EXPECT_EQ(CellInk(rgba, 4, 1, white), (Bytes{0, 0, 0}));
  EXPECT_EQ(CellInk(rgba, 11, 2, white), (Bytes{0, 0, 0}));
  EXPECT_TRUE(CellInk(rgba, 12, 2, white).empty());
}

TEST(ListingPicture, FlashSwapsInkAndPaperInTheSecondPhase) {
  const Bytes program = BasicLine(5, {0x12, 1, 0x11, 1, 'F'});
  ListingPictureSize size;
  const Bytes first = Drawn(program, 0, size);
  EXPECT_TRUE(size.flashes);
  const Bytes second = Drawn(program, 1, size);
  // "   5F": the F in column 4 on blue paper, ink black; swapped in the second phase.
  EXPECT_EQ(CellInk(first, 4, 0, {0, 0, 0xD7}), (Bytes{0, 0, 0}));
  EXPECT_EQ(CellInk(second, 4, 0, {0, 0, 0}), (Bytes{0, 0, 0xD7}));
  EXPECT_EQ(CellInk(first, 3, 0, {0xD7, 0xD7, 0xD7}), CellInk(second, 3, 0, {0xD7, 0xD7, 0xD7}));
}

TEST(ListingPicture, AnEmptyProgramIsOneBlankRow) {
  ListingPictureSize size;
  const Bytes rgba = Drawn({}, 0, size);
  EXPECT_EQ(size.height, 8);
  for (std::size_t at = 0; at < rgba.size(); at += 4) ASSERT_EQ(rgba[at], 0xD7);
}

}  // namespace
}  // namespace morvex
