// sliding_window.cc: match copies through the window and its flushes into the output buffer.
#include "explode/sliding_window.h"

#include <cstring>

#include "archive/format.h"

namespace morvex {

uint32_t FlushWindow(ExplodeState& state, uint8_t* output, uint32_t count) {
  const uint32_t room = kEntryBufferSize - state.outputCount;
  const uint32_t copied = count < room ? count : room;
  std::memcpy(output + state.outputCount, state.slidingWindow, copied);
  state.outputCount = static_cast<uint16_t>(state.outputCount + copied);
  return copied;
}

void CopyMatch(Window& window, uint32_t distance, uint32_t length) {
  uint8_t* bytes = window.state.slidingWindow;
  uint32_t source = window.position - distance;  // may wrap below zero: masked next
  while (length > 0) {
    source &= kWindowSize - 1;
    uint32_t chunk = kWindowSize - (source > window.position ? source : window.position);
    if (chunk > length) chunk = length;
    length -= chunk;
    if (window.firstWindow && source >= window.position) {
      // Before the start of this entry's output: the window still holds an earlier entry.
      std::memset(bytes + window.position, 0, chunk);
      window.position += chunk;
      source += chunk;
    } else if (window.position - source >= chunk) {
      // A source after the window position counts as far away (unsigned difference); with
      // distances of at most 8192 its range then ends before the destination's begins.
      std::memcpy(bytes + window.position, bytes + source, chunk);
      window.position += chunk;
      source += chunk;
    } else {
      // The source runs into the bytes being written: byte by byte, so they are read again.
      for (uint32_t i = 0; i < chunk; ++i) bytes[window.position++] = bytes[source++];
    }
    FlushIfFull(window);
  }
}

}  // namespace morvex
