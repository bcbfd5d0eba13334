// screen_formats.cc: telling the screen formats by size, and drawing each pixel of them.
#include "zxfiles/screen_formats.h"

#include <cstring>

#include "zxfiles/screen_image.h"

namespace morvex {
namespace {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

struct FormatFacts {
  std::size_t size;
  const char* name;
};

// Indexed by ScreenFormat.
constexpr FormatFacts kFormats[kScreenFormatCount] = {
    {6912, "screen"},
    {6976, "ULA+ screen"},
    {12288, "Timex hi-colour screen"},
    {12289, "Timex hi-res screen"},
    {13824, "gigascreen"},
    {9216, "multicolour screen (8 x 2)"},
    {7680, "multicolour screen (8 x 4)"},
    {11136, "border screen"},
    {18432, "tricolour screen"},
};

constexpr std::size_t kUlaPlusPalette = kScreenBytes;       // 64 bytes after the screen
constexpr std::size_t kHiResMode = 2 * kScreenBitmapBytes;  // the byte after both bitmaps
constexpr std::size_t kBorderData = kScreenBytes;
constexpr int kBorderTop = 64;  // a border screen's border, in pixels
constexpr int kBorderBottom = 48;
constexpr int kBorderSide = 64;
constexpr int kPlainBorder = 32;  // the border drawn around the other formats

uint8_t ByteAt(const PictureRequest& request, std::size_t offset) {
  return offset < request.size ? request.bytes[offset] : 0;
}

Rgb FromPalette(int index) {
  const PaletteColour colour = SpectrumColour(index);
  return {colour.red, colour.green, colour.blue};
}

// A ULA+ palette entry: green, red and blue in three, three and two bits; each widened to eight
// by repeating its bits, blue's third bit the OR of its two.
Rgb FromUlaPlus(uint8_t entry) {
  const auto widen = [](int three) {
    return static_cast<uint8_t>((three << 5) | (three << 2) | (three >> 1));
  };
  const int blue = entry & 0x03;
  return {widen((entry >> 2) & 0x07), widen((entry >> 5) & 0x07),
          widen((blue << 1) | ((blue != 0) ? 1 : 0))};
}

bool BitmapBit(const PictureRequest& request, std::size_t bitmap, int x, int y) {
  const uint8_t bits = ByteAt(request, bitmap + BitmapOffset(x, y));
  return ((bits << (x & 7)) & 0x80) != 0;
}

// The colour of a pixel of a standard bitmap under `attribute`.
Rgb AttributePixel(bool ink, uint8_t attribute, int flashPhase) {
  if (flashPhase != 0 && (attribute & 0x80) != 0) ink = !ink;
  const int bright = (attribute & 0x40) != 0 ? 8 : 0;
  return FromPalette((ink ? attribute & 0x07 : (attribute >> 3) & 0x07) | bright);
}

Rgb StandardPixel(const PictureRequest& request, std::size_t screen, int x, int y) {
  const uint8_t attribute =
      ByteAt(request, screen + kScreenBitmapBytes + static_cast<std::size_t>(y / 8 * 32 + x / 8));
  return AttributePixel(BitmapBit(request, screen, x, y), attribute, request.flashPhase);
}

// A pixel of the screen area (the border left aside), at the format's own resolution.
Rgb ScreenPixel(const PictureRequest& request, int x, int y) {
  switch (request.format) {
    case ScreenFormat::None:
      return {};
    case ScreenFormat::Standard:
    case ScreenFormat::BorderScreen:
      return StandardPixel(request, 0, x, y);
    case ScreenFormat::UlaPlus: {
      const uint8_t attribute =
          ByteAt(request, kScreenBitmapBytes + static_cast<std::size_t>(y / 8 * 32 + x / 8));
      const int group = ((attribute & 0x80) != 0 ? 32 : 0) + ((attribute & 0x40) != 0 ? 16 : 0);
      const int entry = BitmapBit(request, 0, x, y) ? group + (attribute & 0x07)
                                                    : group + 8 + ((attribute >> 3) & 0x07);
      return FromUlaPlus(ByteAt(request, kUlaPlusPalette + static_cast<std::size_t>(entry)));
    }
    case ScreenFormat::HiColour: {
      const uint8_t attribute = ByteAt(request, kScreenBitmapBytes + BitmapOffset(x, y));
      return AttributePixel(BitmapBit(request, 0, x, y), attribute, request.flashPhase);
    }
    case ScreenFormat::HiRes: {
      // 512 x 384 here: each line twice. Byte column c of a line comes from bitmap c % 2.
      const int line = y / 2;
      const int column = x / 8;
      const std::size_t bitmap = (column & 1) != 0 ? kScreenBitmapBytes : 0;
      const bool ink = BitmapBit(request, bitmap, (column / 2) * 8 + (x & 7), line);
      const int colour = (ByteAt(request, kHiResMode) >> 3) & 0x07;
      return FromPalette((ink ? colour : 7 - colour) | 8);
    }
    case ScreenFormat::Gigascreen: {
      const Rgb first = StandardPixel(request, 0, x, y);
      const Rgb second = StandardPixel(request, kScreenBytes, x, y);
      return {static_cast<uint8_t>((first.red + second.red) / 2),
              static_cast<uint8_t>((first.green + second.green) / 2),
              static_cast<uint8_t>((first.blue + second.blue) / 2)};
    }
    case ScreenFormat::Multicolour2:
    case ScreenFormat::Multicolour4: {
      const int linesPerRow = request.format == ScreenFormat::Multicolour2 ? 2 : 4;
      const uint8_t attribute = ByteAt(
          request, kScreenBitmapBytes + static_cast<std::size_t>(y / linesPerRow * 32 + x / 8));
      return AttributePixel(BitmapBit(request, 0, x, y), attribute, request.flashPhase);
    }
    case ScreenFormat::Tricolour: {
      const auto level = [&](int plane) {
        return BitmapBit(request, static_cast<std::size_t>(plane) * kScreenBitmapBytes, x, y)
                   ? kNormalLevel
                   : uint8_t{0};
      };
      return {level(0), level(1), level(2)};
    }
  }
  return {};
}

// The border of a border screen at picture pixel (x, y), which lies outside the screen area.
Rgb BorderScreenPixel(const PictureRequest& request, int x, int y) {
  constexpr int kWideCells = (kBorderSide * 2 + kScreenWidth) / 8;  // 48 cells a line
  std::size_t cell = 0;
  if (y < kBorderTop) {
    cell = static_cast<std::size_t>(y) * kWideCells + static_cast<std::size_t>(x / 8);
  } else if (y < kBorderTop + kScreenHeight) {
    const int side = x < kBorderSide ? x / 8 : 8 + (x - kBorderSide - kScreenWidth) / 8;
    cell = std::size_t{kBorderTop * kWideCells} + static_cast<std::size_t>((y - kBorderTop) * 16) +
           static_cast<std::size_t>(side);
  } else {
    cell = std::size_t{kBorderTop * kWideCells + kScreenHeight * 16} +
           static_cast<std::size_t>((y - kBorderTop - kScreenHeight) * kWideCells) +
           static_cast<std::size_t>(x / 8);
  }
  const uint8_t pair = ByteAt(request, kBorderData + cell / 2);
  return FromPalette((cell % 2 == 0 ? pair : pair >> 3) & 0x07);
}

struct Frame {
  int left = 0;  // where the screen area lies in the picture
  int top = 0;
  int width = 0;  // of the screen area
  int height = 0;
};

Frame FrameOf(ScreenFormat format, bool border) {
  Frame frame;
  const bool hiRes = format == ScreenFormat::HiRes;
  frame.width = hiRes ? 2 * kScreenWidth : kScreenWidth;
  frame.height = hiRes ? 2 * kScreenHeight : kScreenHeight;
  if (format == ScreenFormat::BorderScreen) {
    frame.left = kBorderSide;
    frame.top = kBorderTop;
  } else if (border) {
    frame.left = hiRes ? 2 * kPlainBorder : kPlainBorder;
    frame.top = frame.left;
  }
  return frame;
}

}  // namespace

ScreenFormat ScreenFormatOfSize(std::size_t size) {
  for (int format = 0; format < kScreenFormatCount; ++format) {
    if (kFormats[format].size == size) return static_cast<ScreenFormat>(format);
  }
  return ScreenFormat::None;
}

std::size_t ScreenFormatSize(ScreenFormat format) {
  return format == ScreenFormat::None ? 0 : kFormats[static_cast<int>(format)].size;
}

const char* ScreenFormatName(ScreenFormat format) {
  return format == ScreenFormat::None ? "" : kFormats[static_cast<int>(format)].name;
}

PictureSize PictureSizeOf(ScreenFormat format, bool border) {
  if (format == ScreenFormat::None) return {};
  const Frame frame = FrameOf(format, border);
  const int bottom = format == ScreenFormat::BorderScreen ? kBorderBottom : frame.top;
  return {frame.left * 2 + frame.width, frame.top + frame.height + bottom};
}

std::size_t PictureBytes(const PictureRequest& request) {
  const PictureSize size = PictureSizeOf(request.format, request.border);
  const auto scale = static_cast<std::size_t>(request.scale < 1 ? 1 : request.scale);
  return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * scale *
         scale * 4;
}

void RenderPicture(const PictureRequest& request, uint8_t* rgba) {
  if (request.format == ScreenFormat::None) return;
  const PictureSize size = PictureSizeOf(request.format, request.border);
  const Frame frame = FrameOf(request.format, request.border);
  const auto scale = static_cast<std::size_t>(request.scale < 1 ? 1 : request.scale);
  const std::size_t rowBytes = static_cast<std::size_t>(size.width) * scale * 4;
  // The plain border: the hi-res mode's paper, else the colour asked for, both at their level.
  const Rgb plainBorder = request.format == ScreenFormat::HiRes
                              ? FromPalette((7 - ((ByteAt(request, kHiResMode) >> 3) & 0x07)) | 8)
                              : FromPalette(request.borderColour & 0x07);
  for (int y = 0; y < size.height; ++y) {
    uint8_t* first = rgba + static_cast<std::size_t>(y) * scale * rowBytes;
    uint8_t* out = first;
    for (int x = 0; x < size.width; ++x) {
      const int inX = x - frame.left;
      const int inY = y - frame.top;
      Rgb colour = plainBorder;
      if (inX >= 0 && inX < frame.width && inY >= 0 && inY < frame.height) {
        colour = ScreenPixel(request, inX, inY);
      } else if (request.format == ScreenFormat::BorderScreen) {
        colour = BorderScreenPixel(request, x, y);
      }
      for (std::size_t repeat = 0; repeat < scale; ++repeat) {
        *out++ = colour.red;
        *out++ = colour.green;
        *out++ = colour.blue;
        *out++ = 0xFF;
      }
    }
    for (std::size_t repeat = 1; repeat < scale; ++repeat) {
      std::memcpy(first + repeat * rowBytes, first, rowBytes);
    }
  }
}

bool PictureFlashes(ScreenFormat format, const uint8_t* bytes, std::size_t size) {
  const auto anyFlash = [&](std::size_t from, std::size_t count) {
    for (std::size_t offset = from; offset < from + count && offset < size; ++offset) {
      if ((bytes[offset] & 0x80) != 0) return true;
    }
    return false;
  };
  switch (format) {
    case ScreenFormat::Standard:
    case ScreenFormat::BorderScreen:
      return anyFlash(kScreenBitmapBytes, kScreenAttributeBytes);
    case ScreenFormat::HiColour:
      return anyFlash(kScreenBitmapBytes, kScreenBitmapBytes);
    case ScreenFormat::Gigascreen:
      return anyFlash(kScreenBitmapBytes, kScreenAttributeBytes) ||
             anyFlash(kScreenBytes + kScreenBitmapBytes, kScreenAttributeBytes);
    case ScreenFormat::Multicolour2:
    case ScreenFormat::Multicolour4:
      return anyFlash(kScreenBitmapBytes, ScreenFormatSize(format) - kScreenBitmapBytes);
    case ScreenFormat::None:
    case ScreenFormat::UlaPlus:  // FLASH and BRIGHT pick the palette group instead
    case ScreenFormat::HiRes:
    case ScreenFormat::Tricolour:
      return false;
  }
  return false;
}

}  // namespace morvex
