// terminal_picture.h: a picture as text for a terminal of 24-bit colour: each character cell
// the upper half block, its foreground the upper pixel and its background the lower one. Whether
// standard output is a terminal is the run's to ask.
#pragma once

#include <cstdint>
#include <string>

namespace morvex {

// The widest picture drawn, in cells: a wider one is shrunk by a whole factor, each cell showing
// the mean of the pixels it covers.
inline constexpr int kTerminalColumns = 128;

// Appends to `text` the `width` x `height` RGBA picture as lines of half-block cells, each line
// ending with the colours reset and a line end.
void AppendTerminalPicture(const uint8_t* rgba, int width, int height, std::string& text);

}  // namespace morvex
