// sliding_window.h: the writes into the decoder's 32 KiB sliding window: match copies in chunks
// that never pass its end, zeros for a source before the entry's output, and the flushes into
// the output buffer. Knows nothing of the bit stream.
#pragma once

#include <cstdint>

#include "explode/explode_types.h"

namespace morvex {

// Window state of one decoding loop.
struct Window {
  ExplodeState& state;
  uint8_t* output;          // the output buffer, kEntryBufferSize bytes
  uint32_t position = 0;    // next byte of the window to write, below kWindowSize between steps
  bool firstWindow = true;  // no full window flushed yet: the window still holds an earlier entry
};

// Copies the first `count` window bytes to the output after its `outputCount` bytes, never past
// kEntryBufferSize. Returns the number of bytes copied.
uint32_t FlushWindow(ExplodeState& state, uint8_t* output, uint32_t count);

// Empties a full window into the output and starts it again.
inline void FlushIfFull(Window& window) {
  if (window.position == kWindowSize) {
    FlushWindow(window.state, window.output, kWindowSize);
    window.position = 0;
    window.firstWindow = false;
  }
}

// Stores one byte at the window position.
inline void PutLiteral(Window& window, uint8_t byte) {
  window.state.slidingWindow[window.position++] = byte;
  FlushIfFull(window);
}

// Copies `length` bytes from `distance` (1 to 8192) back, in chunks that never pass the end of
// the window, flushing it whenever it fills.
void CopyMatch(Window& window, uint32_t distance, uint32_t length);

}  // namespace morvex
