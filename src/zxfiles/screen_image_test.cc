// screen_image_test.cc: the screen layout, the palette and FLASH, checked against a rendering
// that walks screen memory byte by byte the other way round (address to pixels).
#include "zxfiles/screen_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvex {
namespace {

// Pixels from memory: for each bitmap address, the line and column it paints.
std::vector<uint8_t> RenderByAddress(const std::vector<uint8_t>& screen, int flashPhase) {
  std::vector<uint8_t> pixels(kScreenPixels);
  for (std::size_t address = 0; address < kScreenBitmapBytes; ++address) {
    // address = TT LLL RRR CCCCC: third, pixel line in the row, character row, column.
    const std::size_t third = address >> 11;
    const std::size_t line = (address >> 8) & 7;
    const std::size_t row = (address >> 5) & 7;
    const std::size_t column = address & 31;
    const std::size_t y = third * 64 + row * 8 + line;
    const uint8_t attribute = screen[kScreenBitmapBytes + (y / 8) * 32 + column];
    uint8_t ink = (attribute & 7) + ((attribute & 0x40) ? 8 : 0);
    uint8_t paper = ((attribute >> 3) & 7) + ((attribute & 0x40) ? 8 : 0);
    if (flashPhase == 1 && (attribute & 0x80)) std::swap(ink, paper);
    for (int bit = 7; bit >= 0; --bit) {
      pixels[y * 256 + column * 8 + static_cast<std::size_t>(7 - bit)] =
          ((screen[address] >> bit) & 1) ? ink : paper;
    }
  }
  return pixels;
}

std::vector<uint8_t> PatternScreen() {
  std::vector<uint8_t> screen(kScreenBytes);
  uint32_t state = 12345;  // a fixed sequence: every bit pattern and attribute, FLASH included
  for (uint8_t& byte : screen) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return screen;
}

TEST(ScreenImage, BitmapOffsetsFollowTheInterleavedLineOrder) {
  struct Case {
    int x, y;
    std::size_t offset;
  };
  const Case cases[] =
      {
          {0, 0, 0},        {8, 0, 1},       {0, 1, 256},   {0, 7, 1792},
          {0, 8, 32},       {0, 63, 2016},   {0, 64, 2048}, {7, 128, 4096},
          {255, 191, 6143}, {100, 100, 3212}};  // third 1, line 4, row 4: 2048 + 1024 + 128 + 12
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(BitmapOffset(c.x, c.y), c.offset);
  }
}

TEST(ScreenImage, MatchesARenderingByAddressInBothFlashPhases) {
  const std::vector<uint8_t> screen = PatternScreen();
  std::vector<uint8_t> pixels(kScreenPixels);
  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase);
    RenderScreen(screen.data(), screen.size(), phase, pixels.data());
    EXPECT_EQ(pixels, RenderByAddress(screen, phase));
  }
}

TEST(ScreenImage, FlashSwapsInkAndPaperOnlyInFlashingCells) {
  std::vector<uint8_t> screen(kScreenBytes);
  screen[0] = 0xF0;                          // top left cell, first line: four ink pixels
  screen[kScreenBitmapBytes] = 0x80 | 0x0A;  // FLASH, paper 1 (blue), ink 2 (red)
  screen[kScreenBitmapBytes + 1] = 0x0A;     // the same colours without FLASH
  screen[1] = 0xF0;
  std::vector<uint8_t> pixels(kScreenPixels);
  RenderScreen(screen.data(), screen.size(), 0, pixels.data());
  EXPECT_EQ(pixels[0], 2);
  EXPECT_EQ(pixels[4], 1);
  EXPECT_EQ(pixels[8], 2);
  RenderScreen(screen.data(), screen.size(), 1, pixels.data());
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[4], 2);
  EXPECT_EQ(pixels[8], 2);  // not flashing: unchanged
  EXPECT_TRUE(ScreenHasFlash(screen.data(), screen.size()));
  screen[kScreenBitmapBytes] = 0x0A;
  EXPECT_FALSE(ScreenHasFlash(screen.data(), screen.size()));
}

TEST(ScreenImage, PaletteHasTwoLevelsAndBrightBlackIsBlack) {
  struct Case {
    int index;
    PaletteColour colour;
  };
  const Case cases[] = {{0, {0, 0, 0}},     {1, {0, 0, 0xD7}},       {2, {0xD7, 0, 0}},
                        {4, {0, 0xD7, 0}},  {7, {0xD7, 0xD7, 0xD7}}, {8, {0, 0, 0}},
                        {10, {0xFF, 0, 0}}, {15, {0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const PaletteColour colour = SpectrumColour(c.index);
    EXPECT_EQ(colour.red, c.colour.red);
    EXPECT_EQ(colour.green, c.colour.green);
    EXPECT_EQ(colour.blue, c.colour.blue);
  }
}

TEST(ScreenImage, ShortScreenShowsBlackWhereItEnds) {
  std::vector<uint8_t> screen(100, 0xFF);  // bitmap bytes only: every attribute is missing
  std::vector<uint8_t> pixels(kScreenPixels, 99);
  RenderScreen(screen.data(), screen.size(), 0, pixels.data());
  for (const uint8_t pixel : pixels) ASSERT_EQ(pixel, 0);
  RenderScreen(nullptr, 0, 1, pixels.data());
  for (const uint8_t pixel : pixels) ASSERT_EQ(pixel, 0);
}

TEST(ScreenImage, RgbaRepeatsEachPixelScaleTimesEachWay) {
  const std::vector<uint8_t> screen = PatternScreen();
  std::vector<uint8_t> pixels(kScreenPixels);
  RenderScreen(screen.data(), screen.size(), 0, pixels.data());
  constexpr int kScale = 3;
  std::vector<uint8_t> rgba(kScreenPixels * kScale * kScale * 4);
  RenderScreenRgba(screen.data(), screen.size(), 0, kScale, rgba.data());
  for (int y = 0; y < kScreenHeight * kScale; ++y) {
    for (int x = 0; x < kScreenWidth * kScale; ++x) {
      const PaletteColour colour =
          SpectrumColour(pixels[static_cast<std::size_t>(y / kScale) * 256 + x / kScale]);
      const uint8_t* px = &rgba[(static_cast<std::size_t>(y) * 256 * kScale + x) * 4];
      ASSERT_EQ(px[0], colour.red) << x << "," << y;
      ASSERT_EQ(px[1], colour.green);
      ASSERT_EQ(px[2], colour.blue);
      ASSERT_EQ(px[3], 0xFF);
    }
  }
}

TEST(ScreenImage, RenderersWriteExactlyTheirPixels) {
  const std::vector<uint8_t> screen = PatternScreen();
  constexpr std::size_t kGuard = 64;
  std::vector<uint8_t> indices(kScreenPixels + kGuard, 0xA5);
  RenderScreen(screen.data(), screen.size(), 1, indices.data());
  for (std::size_t at = 0; at < kScreenPixels; ++at) ASSERT_LT(indices[at], 16) << at;
  for (std::size_t at = kScreenPixels; at < indices.size(); ++at) ASSERT_EQ(indices[at], 0xA5);
  for (int scale = 1; scale <= 8; ++scale) {
    SCOPED_TRACE(scale);
    const std::size_t bytes = kScreenPixels * static_cast<std::size_t>(scale * scale) * 4;
    std::vector<uint8_t> rgba(bytes + kGuard, 0xA5);
    RenderScreenRgba(screen.data(), screen.size(), 0, scale, rgba.data());
    for (std::size_t at = 3; at < bytes; at += 4) ASSERT_EQ(rgba[at], 0xFF) << at;
    for (std::size_t at = bytes; at < rgba.size(); ++at) ASSERT_EQ(rgba[at], 0xA5) << at;
  }
}

TEST(ScreenImage, OnlyTypeCOfExactly6912BytesIsAScreen) {
  EXPECT_TRUE(IsScreenFile('C', 6912));
  EXPECT_FALSE(IsScreenFile('C', 6911));
  EXPECT_FALSE(IsScreenFile('C', 6913));
  EXPECT_FALSE(IsScreenFile('B', 6912));
  EXPECT_FALSE(IsScreenFile('c', 6912));
}

}  // namespace
}  // namespace morvex
