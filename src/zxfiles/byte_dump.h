// byte_dump.h: any file as text that is safe to show: a hex dump, or for text-like files the
// text itself with every byte that is not printable ASCII replaced. Knows nothing of file types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxfiles/text_sink.h"

namespace morvex {

// True for data that reads as text: printable ASCII, tabs and line ends only, once the padding
// at the end (bytes 0x00 and 0x1A that fill out the last sector) is left aside; at least one
// byte of it.
[[nodiscard]] bool LooksLikeText(const uint8_t* data, std::size_t size);

// Writes the data as text: CR LF, CR and LF each end a line, a tab stays a tab, the padding at
// the end is left out, and every other byte outside 0x20 to 0x7E becomes a '.'. A text that does
// not end with a line end gets one.
void WriteText(const uint8_t* data, std::size_t size, TextSink& sink);

// Writes a hex dump, 16 bytes a line: the offset in eight hexadecimal digits, the bytes in two
// groups of eight, then the bytes from 0x20 to 0x7E as themselves and any other as '.'
// between bars. Nothing at all for no data.
void WriteHexDump(const uint8_t* data, std::size_t size, TextSink& sink);

}  // namespace morvex
