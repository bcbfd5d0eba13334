// text_sink.cc: appending to a caller's character buffer.
#include "zxfiles/text_sink.h"

#include <cstring>

namespace morvex {

void AppendText(TextSink& sink, const char* text, std::size_t count) {
  if (sink.length < sink.capacity) {
    const std::size_t room = sink.capacity - sink.length;
    std::memcpy(sink.data + sink.length, text, count < room ? count : room);
  }
  sink.length += count;
}

void AppendText(TextSink& sink, const char* text) { AppendText(sink, text, std::strlen(text)); }

void AppendChar(TextSink& sink, char c) { AppendText(sink, &c, 1); }

void AppendDecimal(TextSink& sink, unsigned long value, int width) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) AppendChar(sink, ' ');
  while (count > 0) AppendChar(sink, digits[--count]);
}

void AppendHex(TextSink& sink, unsigned long value, int digits) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    AppendChar(sink, kHexDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace morvex
