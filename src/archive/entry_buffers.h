// entry_buffers.h: the two entry buffers that every reader of an archive holds, the packed data
// of an entry in and its unpacked data out, each kEntryBufferSize bytes: taken from the host's
// heap zero-filled, and given back. What is read into them is the readers' concern.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace morvex {

// Takes the input buffer, then the output buffer, both zero-filled, so that nothing a reader
// gives depends on what a fresh block held. Returns true, or false with neither held (both null)
// when the heap refuses one.
[[nodiscard]] bool TakeEntryBuffers(Host& host, uint8_t*& input, uint8_t*& output);

// Gives back the input and then the output buffer (either may be null) and clears both. Safe to
// repeat.
void GiveBackEntryBuffers(Host& host, uint8_t*& input, uint8_t*& output);

}  // namespace morvex
