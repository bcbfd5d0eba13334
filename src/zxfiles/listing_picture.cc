// listing_picture.cc: BASIC program lines to character cells, and the cells to pixels.
#include "zxfiles/listing_picture.h"

#include <cstring>

#include "zxfiles/character_set.h"
#include "zxfiles/screen_image.h"

namespace morvex {
namespace {

constexpr uint8_t kFirstKeyword = 0xA5;

// The colours a character is printed in.
struct Colours {
  int ink = 0;
  int paper = 7;
  bool bright = false;
  bool flash = false;
  bool inverse = false;
};

// Where the characters go: each Put fills the next cell, wrapping at the 32nd column. With no
// pixels (`rgba` null) only the rows and FLASH are counted.
struct CellWriter {
  uint8_t* rgba = nullptr;
  int scale = 1;
  int flashPhase = 0;
  int column = 0;
  int row = 0;
  bool anyFlash = false;
  Colours colours;
  uint8_t last = 0;

  void Put(uint8_t code) {
    if (column == kListingColumns) {
      column = 0;
      ++row;
    }
    if (colours.flash) anyFlash = true;
    if (rgba != nullptr) Draw(code);
    ++column;
    last = code;
  }
  void Put(const char* text) {
    for (; *text != '\0'; ++text) Put(static_cast<uint8_t>(*text));
  }
  void NewLine() {
    column = 0;
    ++row;
    colours = Colours{};
  }

  void Draw(uint8_t code) const {
    uint8_t glyph[kGlyphRows];
    GlyphOf(code, glyph);
    const int brightBit = colours.bright ? 8 : 0;
    PaletteColour ink = SpectrumColour(colours.ink | brightBit);
    PaletteColour paper = SpectrumColour(colours.paper | brightBit);
    if (colours.inverse != (colours.flash && flashPhase != 0)) {
      const PaletteColour swapped = ink;
      ink = paper;
      paper = swapped;
    }
    const auto factor = static_cast<std::size_t>(scale);
    const std::size_t rowBytes = static_cast<std::size_t>(kListingColumns * 8) * factor * 4;
    for (int y = 0; y < kGlyphRows; ++y) {
      uint8_t* first = rgba + (static_cast<std::size_t>(row * 8 + y) * factor) * rowBytes +
                       static_cast<std::size_t>(column * 8) * factor * 4;
      uint8_t* out = first;
      for (int x = 0; x < 8; ++x) {
        const PaletteColour& colour = ((glyph[y] << x) & 0x80) != 0 ? ink : paper;
        for (std::size_t repeat = 0; repeat < factor; ++repeat) {
          *out++ = colour.red;
          *out++ = colour.green;
          *out++ = colour.blue;
          *out++ = 0xFF;
        }
      }
      for (std::size_t repeat = 1; repeat < factor; ++repeat) {
        std::memcpy(first + repeat * rowBytes, first, 8 * factor * 4);
      }
    }
  }
};

// A colour code's operand applied as the ROM applies it: INK and PAPER 0 to 7 (9: the contrast
// of the other, 8: unchanged), FLASH, BRIGHT and INVERSE 0 or 1 (8: unchanged). OVER on fresh
// paper draws as it is.
void ApplyColourCode(Colours& colours, uint8_t code, uint8_t operand) {
  switch (code) {
    case 0x10:
    case 0x11: {
      int& target = code == 0x10 ? colours.ink : colours.paper;
      const int other = code == 0x10 ? colours.paper : colours.ink;
      if (operand <= 7) target = operand;
      if (operand == 9) target = other < 4 ? 7 : 0;
      return;
    }
    case 0x12:
      if (operand <= 1) colours.flash = operand == 1;
      return;
    case 0x13:
      if (operand <= 1) colours.bright = operand == 1;
      return;
    case 0x14:
      if (operand <= 1) colours.inverse = operand == 1;
      return;
    default:
      return;
  }
}

void PutNumber(CellWriter& writer, long number) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  for (int pad = count; pad < 4; ++pad) writer.Put(' ');
  while (count > 0) writer.Put(static_cast<uint8_t>(digits[--count]));
}

void WalkListing(const BasicProgram& program, CellWriter& writer) {
  const uint8_t* bytes = program.bytes;
  BasicLine line;
  bool first = true;
  for (std::size_t offset = 0; NextBasicLine(program, offset, line); first = false) {
    if (!first) writer.NewLine();
    PutNumber(writer, line.number);
    const std::size_t lineEnd = line.end;
    for (std::size_t at = line.text; at < lineEnd; ++at) {
      const uint8_t code = bytes[at];
      if (code < 0x20) {
        const std::size_t operands = ControlOperandBytes(code);
        if (operands == 1 && at + 1 < lineEnd) ApplyColourCode(writer.colours, code, bytes[at + 1]);
        at = operands < lineEnd - at ? at + operands : lineEnd;
      } else if (code >= kFirstKeyword) {
        if (KeywordBlankBefore(code) && writer.last != ' ') writer.Put(' ');
        writer.Put(BasicKeyword(code));
        if (KeywordBlankAfter(code)) writer.Put(' ');
      } else {
        writer.Put(code);
      }
    }
  }
}

}  // namespace

ListingPictureSize ListingPictureSizeOf(const BasicProgram& program) {
  CellWriter counter;
  WalkListing(program, counter);
  return {kListingColumns * 8, (counter.row + 1) * 8, counter.anyFlash};
}

void DrawListing(const BasicProgram& program, int flashPhase, int scale, uint8_t* rgba) {
  const ListingPictureSize size = ListingPictureSizeOf(program);
  CellWriter writer;
  writer.rgba = rgba;
  writer.scale = scale < 1 ? 1 : scale;
  writer.flashPhase = flashPhase;
  // White paper where no character is printed: the rest of each last row.
  const PaletteColour paper = SpectrumColour(7);
  const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height *
                             static_cast<std::size_t>(writer.scale * writer.scale);
  for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
    rgba[pixel * 4] = paper.red;
    rgba[pixel * 4 + 1] = paper.green;
    rgba[pixel * 4 + 2] = paper.blue;
    rgba[pixel * 4 + 3] = 0xFF;
  }
  WalkListing(program, writer);
}

}  // namespace morvex
