// byte_dump.cc: hex dumps and plain text.
#include "zxfiles/byte_dump.h"

#include "archive/printable.h"

namespace morvex {
namespace {

bool IsTextByte(uint8_t byte) {
  return IsPrintableAscii(byte) || byte == '\t' || byte == '\n' || byte == '\r';
}

// The size without the padding at the end of the last sector.
std::size_t TextLength(const uint8_t* data, std::size_t size) {
  while (size > 0 && (data[size - 1] == 0x00 || data[size - 1] == 0x1A)) --size;
  return size;
}

}  // namespace

bool LooksLikeText(const uint8_t* data, std::size_t size) {
  const std::size_t length = TextLength(data, size);
  if (length == 0) return false;
  std::size_t others = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsTextByte(data[i])) ++others;
  }
  return others * kTextOthersPerByte <= length;
}

void WriteText(const uint8_t* data, std::size_t size, TextSink& sink) {
  const std::size_t length = TextLength(data, size);
  char last = '\n';
  for (std::size_t i = 0; i < length; ++i) {
    const uint8_t byte = data[i];
    if (!IsTextByte(byte)) {
      AppendText(sink, "\\x", 2);
      AppendHex(sink, byte, 2);
      last = 'x';
      continue;
    }
    char c = static_cast<char>(byte);
    if (byte == '\r') {
      if (i + 1 < length && data[i + 1] == '\n') ++i;
      c = '\n';
    }
    AppendChar(sink, c);
    last = c;
  }
  if (last != '\n') AppendChar(sink, '\n');
}

void WriteHexDump(const uint8_t* data, std::size_t size, unsigned long address, TextSink& sink) {
  for (std::size_t line = 0; line < size; line += 16) {
    AppendHex(sink, address + line, 8);
    AppendChar(sink, ' ');
    for (std::size_t i = 0; i < 16; ++i) {
      if (i == 8) AppendChar(sink, ' ');
      AppendChar(sink, ' ');
      if (line + i < size) {
        AppendHex(sink, data[line + i], 2);
      } else {
        AppendText(sink, "  ", 2);
      }
    }
    AppendText(sink, "  |", 3);
    for (std::size_t i = line; i < size && i < line + 16; ++i) {
      AppendChar(sink, IsPrintableAscii(data[i]) ? static_cast<char>(data[i]) : '.');
    }
    AppendText(sink, "|\n", 2);
  }
}

}  // namespace morvex
