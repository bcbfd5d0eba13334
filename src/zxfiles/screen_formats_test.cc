// screen_formats_test.cc: each screen format drawn by the renderer, held pixel by pixel against
// a drawing made here from the format's layout as its description gives it; sizes, names, FLASH,
// the border, and that a picture fills exactly its bytes.
#include "zxfiles/screen_formats.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Noise(std::size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// Worked out here, independently of the renderer: where line y's byte column c lies in a bitmap
// (thirds of 2048 bytes; inside one, pixel line y % 8 in blocks of 256, character row in 32s).
std::size_t Address(int column, int y) {
  const int offset = (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + column;
  return static_cast<std::size_t>(offset);
}
bool Bit(const Bytes& file, std::size_t bitmap, int x, int y) {
  return (file[bitmap + Address(x / 8, y)] >> (7 - x % 8) & 1) != 0;
}

using Rgb = std::array<uint8_t, 3>;

// Colour 0-7 (G R B bits 4 2 1) at a level.
Rgb Colour(int colour, bool bright) {
  const uint8_t level = bright ? 0xFF : 0xD7;
  return {static_cast<uint8_t>(colour & 2 ? level : 0),
          static_cast<uint8_t>(colour & 4 ? level : 0),
          static_cast<uint8_t>(colour & 1 ? level : 0)};
}
Rgb ByAttribute(bool ink, int attribute, int phase) {
  if (phase == 1 && (attribute & 0x80) != 0) ink = !ink;
  return Colour(ink ? attribute & 7 : (attribute >> 3) & 7, (attribute & 0x40) != 0);
}

// One entry of the ULA+ palette by the published table of its levels.
Rgb UlaPlus(uint8_t entry) {
  static const uint8_t kThree[8] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};
  static const uint8_t kTwo[4] = {0x00, 0x6D, 0xB6, 0xFF};
  return {kThree[(entry >> 2) & 7], kThree[entry >> 5], kTwo[entry & 3]};
}

// The pixel at (x, y) of the screen area, at the format's own resolution (hi-res: 512 x 384).
Rgb Expected(ScreenFormat format, const Bytes& f, int x, int y, int phase) {
  switch (format) {
    case ScreenFormat::Standard:
    case ScreenFormat::BorderScreen:
      return ByAttribute(Bit(f, 0, x, y), f[6144 + (y / 8) * 32 + x / 8], phase);
    case ScreenFormat::UlaPlus: {
      const int a = f[6144 + (y / 8) * 32 + x / 8];
      const int group = (a >> 6) * 16;  // FLASH and BRIGHT as a two-bit number
      return UlaPlus(f[6912 + group + (Bit(f, 0, x, y) ? (a & 7) : 8 + ((a >> 3) & 7))]);
    }
    case ScreenFormat::HiColour:
      return ByAttribute(Bit(f, 0, x, y), f[6144 + Address(x / 8, y)], phase);
    case ScreenFormat::HiRes: {
      const int column = x / 8;  // of 64: even ones from the first bitmap, odd from the second
      const bool ink =
          (f[(column % 2) * 6144 + Address(column / 2, y / 2)] >> (7 - x % 8) & 1) != 0;
      const int colour = (f[12288] >> 3) & 7;
      return Colour(ink ? colour : 7 - colour, true);
    }
    case ScreenFormat::Gigascreen: {
      const Rgb a = ByAttribute(Bit(f, 0, x, y), f[6144 + (y / 8) * 32 + x / 8], phase);
      const Rgb b = ByAttribute(Bit(f, 6912, x, y), f[6912 + 6144 + (y / 8) * 32 + x / 8], phase);
      return {static_cast<uint8_t>((a[0] + b[0]) / 2), static_cast<uint8_t>((a[1] + b[1]) / 2),
              static_cast<uint8_t>((a[2] + b[2]) / 2)};
    }
    case ScreenFormat::Multicolour2:
      return ByAttribute(Bit(f, 0, x, y), f[6144 + (y / 2) * 32 + x / 8], phase);
    case ScreenFormat::Multicolour4:
      return ByAttribute(Bit(f, 0, x, y), f[6144 + (y / 4) * 32 + x / 8], phase);
    case ScreenFormat::Tricolour:
      return {static_cast<uint8_t>(Bit(f, 0, x, y) ? 0xD7 : 0),
              static_cast<uint8_t>(Bit(f, 6144, x, y) ? 0xD7 : 0),
              static_cast<uint8_t>(Bit(f, 12288, x, y) ? 0xD7 : 0)};
    case ScreenFormat::None:
      break;
  }
  return {};
}

// A border screen's border at picture pixel (x, y) of its 384 x 304: the cells, 8 pixels wide,
// are numbered along the lines: 48 a line above (64 lines) and below (48), 16 a line beside the
// screen (8 left, then 8 right); two cells a byte, the first in the low bits.
Rgb ExpectedBorder(const Bytes& f, int x, int y) {
  int cell = 0;
  if (y < 64) {
    cell = y * 48 + x / 8;
  } else if (y < 256) {
    cell = 64 * 48 + (y - 64) * 16 + (x < 64 ? x / 8 : 8 + (x - 320) / 8);
  } else {
    cell = 64 * 48 + 192 * 16 + (y - 256) * 48 + x / 8;
  }
  const int pair = f[6912 + cell / 2];
  return Colour(cell % 2 == 0 ? pair & 7 : (pair >> 3) & 7, false);
}

// Renders into a buffer with guard bytes after it, checks that every pixel was written (alpha)
// and the guard is untouched, and returns the pixels.
Bytes Render(const PictureRequest& request) {
  const std::size_t bytes = PictureBytes(request);
  Bytes rgba(bytes + 64, 0xA5);
  RenderPicture(request, rgba.data());
  for (std::size_t at = bytes; at < rgba.size(); ++at) {
    EXPECT_EQ(rgba[at], 0xA5) << "guard byte " << at - bytes << " written";
  }
  for (std::size_t at = 3; at < bytes; at += 4) {
    if (rgba[at] != 0xFF) {
      ADD_FAILURE() << "pixel " << at / 4 << " not written";
      break;
    }
  }
  rgba.resize(bytes);
  return rgba;
}

struct Layout {
  ScreenFormat format;
  std::size_t size;
  int width;  // of the picture without and with the border
  int height;
  int borderedWidth;
  int borderedHeight;
  int left;  // where the screen lies with the border
  int top;
};

const Layout kLayouts[] = {
    {ScreenFormat::Standard, 6912, 256, 192, 320, 256, 32, 32},
    {ScreenFormat::UlaPlus, 6976, 256, 192, 320, 256, 32, 32},
    {ScreenFormat::HiColour, 12288, 256, 192, 320, 256, 32, 32},
    {ScreenFormat::HiRes, 12289, 512, 384, 640, 512, 64, 64},
    {ScreenFormat::Gigascreen, 13824, 256, 192, 320, 256, 32, 32},
    {ScreenFormat::Multicolour2, 9216, 256, 192, 320, 256, 32, 32},
    {ScreenFormat::Multicolour4, 7680, 256, 192, 320, 256, 32, 32},
    {ScreenFormat::BorderScreen, 11136, 384, 304, 384, 304, 64, 64},
    {ScreenFormat::Tricolour, 18432, 256, 192, 320, 256, 32, 32},
};

TEST(ScreenFormats, EachIsKnownByItsSizeAlone) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.size);
    EXPECT_EQ(ScreenFormatOfSize(layout.size), layout.format);
    EXPECT_EQ(ScreenFormatSize(layout.format), layout.size);
    EXPECT_STRNE(ScreenFormatName(layout.format), "");
    EXPECT_EQ(ScreenFormatOfSize(layout.size - 3), ScreenFormat::None);
    EXPECT_EQ(ScreenFormatOfSize(layout.size + 3), ScreenFormat::None);
  }
  EXPECT_EQ(ScreenFormatOfSize(0), ScreenFormat::None);
  EXPECT_EQ(PictureBytes(PictureRequest{ScreenFormat::None}), 0u);
}

TEST(ScreenFormats, EveryPixelAsTheLayoutSays) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(ScreenFormatName(layout.format));
    const Bytes file = Noise(layout.size, static_cast<uint32_t>(layout.size));
    for (const bool border : {false, true}) {
      for (const int phase : {0, 1}) {
        PictureRequest request{layout.format, file.data(), file.size(), phase, border, 2, 1};
        const PictureSize size = PictureSizeOf(layout.format, border);
        ASSERT_EQ(size.width, border ? layout.borderedWidth : layout.width);
        ASSERT_EQ(size.height, border ? layout.borderedHeight : layout.height);
        const Bytes rgba = Render(request);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size.width * size.height * 4));
        const bool framed = border || layout.format == ScreenFormat::BorderScreen;
        const int left = framed ? layout.left : 0;
        const int top = framed ? layout.top : 0;
        // The plain border: colour 2 asked for; the hi-res mode's own paper colour.
        const Rgb plain = layout.format == ScreenFormat::HiRes
                              ? Colour(7 - ((file[12288] >> 3) & 7), true)
                              : Colour(2, false);
        int wrong = 0;
        for (int y = 0; y < size.height && wrong < 5; ++y) {
          for (int x = 0; x < size.width && wrong < 5; ++x) {
            const int sx = x - left;
            const int sy = y - top;
            const int areaWidth = layout.format == ScreenFormat::HiRes ? 512 : 256;
            const int areaHeight = layout.format == ScreenFormat::HiRes ? 384 : 192;
            const bool inside = sx >= 0 && sy >= 0 && sx < areaWidth && sy < areaHeight;
            Rgb want = inside ? Expected(layout.format, file, sx, sy, phase)
                       : layout.format == ScreenFormat::BorderScreen ? ExpectedBorder(file, x, y)
                                                                     : plain;
            const uint8_t* got = &rgba[static_cast<std::size_t>(y * size.width + x) * 4];
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
              ADD_FAILURE() << "pixel " << x << "," << y << " border " << border << " phase "
                            << phase;
              ++wrong;
            }
          }
        }
      }
    }
  }
}

TEST(ScreenFormats, ScaleRepeatsEachPixelAndFillsExactlyItsBytes) {
  const Bytes file = Noise(12289, 7);
  PictureRequest one{ScreenFormat::HiRes, file.data(), file.size(), 0, true, 7, 1};
  PictureRequest three = one;
  three.scale = 3;
  const Bytes small = Render(one);
  const Bytes large = Render(three);
  ASSERT_EQ(large.size(), small.size() * 9);
  const int width = PictureSizeOf(ScreenFormat::HiRes, true).width;
  for (std::size_t pixel = 0; pixel < large.size() / 4; pixel += 97) {
    const std::size_t x = pixel % static_cast<std::size_t>(width * 3) / 3;
    const std::size_t y = pixel / static_cast<std::size_t>(width * 3) / 3;
    ASSERT_EQ(large[pixel * 4], small[(y * width + x) * 4]) << pixel;
  }
}

TEST(ScreenFormats, FlashOnlyWhereTheFormatHasIt) {
  struct Case {
    ScreenFormat format;
    std::size_t flashByte;  // an attribute byte whose FLASH bit shows; SIZE_MAX for none
  };
  const Case cases[] = {
      {ScreenFormat::Standard, 6144 + 767},    {ScreenFormat::HiColour, 12287},
      {ScreenFormat::Gigascreen, 6912 + 6144}, {ScreenFormat::Multicolour2, 9215},
      {ScreenFormat::Multicolour4, 7679},      {ScreenFormat::BorderScreen, 6144},
      {ScreenFormat::UlaPlus, SIZE_MAX},       {ScreenFormat::HiRes, SIZE_MAX},
      {ScreenFormat::Tricolour, SIZE_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ScreenFormatName(c.format));
    Bytes file(ScreenFormatSize(c.format), 0x7F);  // every bit but FLASH everywhere
    EXPECT_FALSE(PictureFlashes(c.format, file.data(), file.size()));
    if (c.flashByte == SIZE_MAX) {
      file.assign(file.size(), 0xFF);
      EXPECT_FALSE(PictureFlashes(c.format, file.data(), file.size()));
      continue;
    }
    file[c.flashByte] = 0x80;
    EXPECT_TRUE(PictureFlashes(c.format, file.data(), file.size()));
    // A file cut short before that byte has no FLASH to show.
    EXPECT_FALSE(PictureFlashes(c.format, file.data(), c.flashByte));
  }
}

TEST(ScreenFormats, BytesPastTheFileCountAsZero) {
  // A standard screen of one byte: its first eight pixels ink (colour 0) on paper 0, all black.
  const uint8_t one[1] = {0xFF};
  PictureRequest request{ScreenFormat::Standard, one, 1, 0, false, 7, 1};
  const Bytes rgba = Render(request);
  for (std::size_t at = 0; at < rgba.size(); at += 4)
    ASSERT_EQ(rgba[at] | rgba[at + 1] | rgba[at + 2], 0);
  request.bytes = nullptr;
  request.size = 0;
  (void)Render(request);
}

}  // namespace
}  // namespace morvex
