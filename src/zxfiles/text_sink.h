// text_sink.h: a caller's character buffer that the renderers write text into. Nothing here
// allocates: a text longer than the buffer is cut, and the sink says how long it would have been,
// so that a caller can size a buffer and render again.
#pragma once

#include <cstddef>

namespace morvex {

struct TextSink {
  char* data = nullptr;  // may be null when `capacity` is 0: only the length is counted
  std::size_t capacity = 0;
  std::size_t length = 0;  // characters of the whole text, also those that did not fit
};

// Appends `count` characters; those beyond the capacity are counted, not stored.
void AppendText(TextSink& sink, const char* text, std::size_t count);

// Appends a NUL-terminated string.
void AppendText(TextSink& sink, const char* text);

// Appends one character.
void AppendChar(TextSink& sink, char c);

// Appends `value` in decimal, right-aligned in at least `width` characters filled with blanks.
void AppendDecimal(TextSink& sink, unsigned long value, int width);

// Appends `value` in lower-case hexadecimal, `digits` digits filled with zeros.
void AppendHex(TextSink& sink, unsigned long value, int digits);

// True when the whole text fitted in the buffer.
[[nodiscard]] inline bool TextFitted(const TextSink& sink) { return sink.length <= sink.capacity; }

}  // namespace morvex
