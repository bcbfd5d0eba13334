// basic_listing.h: a Spectrum BASIC program as the text of its listing: line numbers, the 48K
// keywords spelled out with the machine's own spacing, numbers as typed (the hidden five-byte
// forms skipped), colour codes left out, the variables area not listed, the autostart line
// named. Characters with no ASCII form are written as the usual backslash escapes: \a to \u for
// the user-defined graphics, \* for the copyright sign, two of ' . : and blank for a block
// graphic, \\ for a backslash. The text is plain printable ASCII with a line end per line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxfiles/text_sink.h"

namespace morvex {

// No autostart line: the ROM runs a program only when the line number is below 32768.
inline constexpr long kNoAutostart = -1;

struct BasicProgram {
  const uint8_t* bytes = nullptr;  // the program area, then possibly its variables
  std::size_t programLength = 0;   // bytes of program lines; what follows are variables
  long autostartLine = kNoAutostart;
};

// The program of a TR-DOS BASIC file: `data` holds `size` bytes of its data part, `start` and
// `length` are its catalogue fields. One of them is the program's length and the other the
// length with the variables: the smaller is taken as the program. The autostart line follows
// that data on the disk as 0x80 0xAA and the line number, low byte first.
[[nodiscard]] BasicProgram BasicFromTrdosFile(const uint8_t* data, std::size_t size, uint16_t start,
                                              uint16_t length);

// The program of a file that is nothing but a BASIC program (no header): every byte is program,
// except a trailing 0x80 0xAA and a line number, which name the autostart line.
[[nodiscard]] BasicProgram BasicFromRaw(const uint8_t* data, std::size_t size);

// One program line: its number and where its text lies in the program's bytes, [text, end),
// the line end 0x0D included when it is there.
struct BasicLine {
  long number = 0;
  std::size_t text = 0;
  std::size_t end = 0;
};

// Reads the line at `offset` (0 for the first) and moves `offset` past it. Lines are found by
// their stored lengths, as the machine finds them; a line whose length runs past the program area
// ends there and is the last. Returns false, with `line` unchanged, where no line is left: fewer
// than four bytes, or a line number of 16384 or more, which ends the program as on the machine.
[[nodiscard]] bool NextBasicLine(const BasicProgram& program, std::size_t& offset, BasicLine& line);

// How a listing is written. The plain listing leaves control codes and the numbers' stored forms
// out. The marked one writes what the plain one leaves out in zmakebas's notation, so that
// zmakebas makes the program again from it: each control code and its operands as \{0xNN} and
// \{n}, and a number whose stored value differs from its printed digits' by more than 2^-30 of
// it (a hidden number) with its digits and its stored form all as \{0xNN}; the autostart line
// as a comment, "# Autostart: LINE n".
struct ListingStyle {
  bool marks = false;
};

// Writes the listing: "Autostart: LINE n" on a line of its own when the program names one, then
// one line per program line, its number right-aligned in five columns. Lines are found by their
// stored lengths, as the machine finds them; a line whose length runs past the program area is
// listed up to that end, and a line number of 16384 or more ends the program as it does on the
// machine.
void ListBasic(const BasicProgram& program, TextSink& sink, ListingStyle style = {});

// True when the `size` bytes begin as BASIC program lines do: at least one line, each with a
// number below 16384 and a stored length whose last byte is the line end 0x0D, up to the end of
// the data or to the first number of 16384 or more (where the variables begin).
[[nodiscard]] bool LooksLikeBasic(const uint8_t* data, std::size_t size);

// The value of a number's five-byte stored form: the small-integer form (first byte 0) or the
// floating form (exponent + 128, then the mantissa with its sign in the top bit).
[[nodiscard]] double StoredNumberValue(const uint8_t form[5]);

// True when a stored value and the value of its printed digits differ by more than 2^-30 of the
// stored value: a number that shows one value and holds another.
[[nodiscard]] bool IsHiddenNumber(double stored, double printed);

// Bytes that a control code takes after itself in a line: INK to OVER (0x10 to 0x15) one, AT and
// TAB (0x16, 0x17) two, the number marker 0x0E its five-byte form; 0 for any other.
[[nodiscard]] std::size_t ControlOperandBytes(uint8_t code);

// The machine's spacing of keywords: the functions RND to BIN take no blank before them, and the
// comparisons none at all; every other keyword is set off by a blank before it, left out after a
// blank. A blank follows a keyword that ends in a letter or '$', but RND, INKEY$ and PI.
[[nodiscard]] bool KeywordBlankBefore(uint8_t code);
[[nodiscard]] bool KeywordBlankAfter(uint8_t code);

// The keyword of token `code` (0xA5 to 0xFF), or null for any other byte.
[[nodiscard]] const char* BasicKeyword(uint8_t code);

}  // namespace morvex
