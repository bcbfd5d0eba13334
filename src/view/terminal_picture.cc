// terminal_picture.cc: pictures as half-block cells with 24-bit colour escapes.
#include "view/terminal_picture.h"

namespace morvex {
namespace {

struct Mean {
  unsigned red = 0;
  unsigned green = 0;
  unsigned blue = 0;
};

// The mean colour of the `factor` x `factor` pixels from (x, y), those inside the picture.
Mean MeanAt(const uint8_t* rgba, int width, int height, int x, int y, int factor) {
  unsigned long sums[3] = {};
  unsigned long count = 0;
  for (int dy = 0; dy < factor && y + dy < height; ++dy) {
    for (int dx = 0; dx < factor && x + dx < width; ++dx) {
      const uint8_t* p = rgba + (static_cast<std::size_t>(y + dy) * width + (x + dx)) * 4;
      for (int channel = 0; channel < 3; ++channel) sums[channel] += p[channel];
      ++count;
    }
  }
  if (count == 0) return {};
  return {static_cast<unsigned>(sums[0] / count), static_cast<unsigned>(sums[1] / count),
          static_cast<unsigned>(sums[2] / count)};
}

void AppendColour(std::string& text, const char* lead, const Mean& colour) {
  text += lead;
  text += std::to_string(colour.red) + ';' + std::to_string(colour.green) + ';' +
          std::to_string(colour.blue) + 'm';
}

}  // namespace

void AppendTerminalPicture(const uint8_t* rgba, int width, int height, std::string& text) {
  const int factor = (width + kTerminalColumns - 1) / kTerminalColumns;
  for (int y = 0; y < height; y += 2 * factor) {
    for (int x = 0; x < width; x += factor) {
      AppendColour(text, "\x1b[38;2;", MeanAt(rgba, width, height, x, y, factor));
      AppendColour(text, "\x1b[48;2;", MeanAt(rgba, width, height, x, y + factor, factor));
      text += "\xE2\x96\x80";  // U+2580 UPPER HALF BLOCK
    }
    text += "\x1b[0m\n";
  }
}

}  // namespace morvex
