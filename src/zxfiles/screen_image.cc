// screen_image.cc: screen memory to palette indices and RGBA pixels.
#include "zxfiles/screen_image.h"

#include <cstring>

namespace morvex {
namespace {

uint8_t ByteAt(const uint8_t* screen, std::size_t size, std::size_t offset) {
  return offset < size ? screen[offset] : 0;
}

// The eight palette indices of one cell's pixel line: a set bit shows the ink, a clear one the
// paper, the two swapped in the second FLASH phase.
void RenderCell(const uint8_t* screen, std::size_t size, int flashPhase, int column, int y,
                uint8_t* pixels) {
  const uint8_t bits = ByteAt(screen, size, BitmapOffset(column * 8, y));
  const uint8_t attribute = ByteAt(
      screen, size,
      kScreenBitmapBytes + static_cast<std::size_t>(y / 8) * 32 + static_cast<std::size_t>(column));
  const int bright = (attribute & 0x40) != 0 ? 8 : 0;
  auto ink = static_cast<uint8_t>((attribute & 0x07) | bright);
  auto paper = static_cast<uint8_t>(((attribute >> 3) & 0x07) | bright);
  if (flashPhase != 0 && (attribute & 0x80) != 0) {
    const uint8_t swapped = ink;
    ink = paper;
    paper = swapped;
  }
  for (int bit = 0; bit < 8; ++bit) pixels[bit] = ((bits << bit) & 0x80) != 0 ? ink : paper;
}

}  // namespace

PaletteColour SpectrumColour(int paletteIndex) {
  const uint8_t level = (paletteIndex & 8) != 0 ? kBrightLevel : kNormalLevel;
  PaletteColour colour{};
  colour.blue = (paletteIndex & 1) != 0 ? level : 0;
  colour.red = (paletteIndex & 2) != 0 ? level : 0;
  colour.green = (paletteIndex & 4) != 0 ? level : 0;
  return colour;
}

bool IsScreenFile(char type, std::size_t length) { return type == 'C' && length == kScreenBytes; }

std::size_t BitmapOffset(int x, int y) {
  // y = TT RRR LLL (third, character row, pixel line): the address is TT LLL RRR then x / 8.
  const auto line = static_cast<std::size_t>(y);
  return ((line & 0xC0) << 5) | ((line & 0x07) << 8) | ((line & 0x38) << 2) |
         static_cast<std::size_t>(x >> 3);
}

void RenderScreen(const uint8_t* screen, std::size_t size, int flashPhase,
                  uint8_t indices[kScreenPixels]) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int column = 0; column < kScreenWidth / 8; ++column) {
      RenderCell(screen, size, flashPhase, column, y,
                 indices + static_cast<std::size_t>(y) * kScreenWidth +
                     static_cast<std::size_t>(column) * 8);
    }
  }
}

void RenderScreenRgba(const uint8_t* screen, std::size_t size, int flashPhase, int scale,
                      uint8_t* rgba) {
  if (scale < 1) scale = 1;
  const auto factor = static_cast<std::size_t>(scale);
  const std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth) * factor * 4;
  uint8_t line[kScreenWidth];
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int column = 0; column < kScreenWidth / 8; ++column) {
      RenderCell(screen, size, flashPhase, column, y, line + column * 8);
    }
    uint8_t* first = rgba + static_cast<std::size_t>(y) * factor * rowBytes;
    uint8_t* out = first;
    for (const uint8_t index : line) {
      const PaletteColour colour = SpectrumColour(index);
      for (std::size_t repeat = 0; repeat < factor; ++repeat) {
        *out++ = colour.red;
        *out++ = colour.green;
        *out++ = colour.blue;
        *out++ = 0xFF;
      }
    }
    for (std::size_t repeat = 1; repeat < factor; ++repeat) {
      std::memcpy(first + repeat * rowBytes, first, rowBytes);
    }
  }
}

bool ScreenHasFlash(const uint8_t* screen, std::size_t size) {
  for (std::size_t offset = kScreenBitmapBytes; offset < kScreenBytes && offset < size; ++offset) {
    if ((screen[offset] & 0x80) != 0) return true;
  }
  return false;
}

}  // namespace morvex
