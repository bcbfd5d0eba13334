// byte_dump.h: any file as text that is safe to show: a hex dump, or for text-like files the
// text itself with every byte that is not printable ASCII replaced. Knows nothing of file types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxfiles/text_sink.h"

namespace morvex {

// A text may hold one byte in this many that is none of printable ASCII, tab and line end: a
// few accented letters or a stray control byte leave it a text.
inline constexpr std::size_t kTextOthersPerByte = 32;

// True for data that reads as text: printable ASCII, tabs and line ends, with at most one other
// byte in kTextOthersPerByte, once the padding at the end (bytes 0x00 and 0x1A that fill out the
// last sector) is left aside; at least one byte of it.
[[nodiscard]] bool LooksLikeText(const uint8_t* data, std::size_t size);

// Writes the data as text: CR LF, CR and LF each end a line, a tab stays a tab, the padding at
// the end is left out, and every other byte outside 0x20 to 0x7E is marked as \x and its two
// hexadecimal digits. A text that does not end with a line end gets one.
void WriteText(const uint8_t* data, std::size_t size, TextSink& sink);

// Writes a hex dump, 16 bytes a line: the address in eight hexadecimal digits (the first byte's
// is `address`, such as a code file's start), the bytes in two groups of eight, then the bytes
// from 0x20 to 0x7E as themselves and any other as '.' between bars. Nothing at all for no data.
void WriteHexDump(const uint8_t* data, std::size_t size, unsigned long address, TextSink& sink);

}  // namespace morvex
