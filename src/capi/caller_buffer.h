// caller_buffer.h: the one rule of every call of the C interface that writes into a caller's
// buffer: a size pointer is always given, and a null buffer comes with no room (it asks for the
// size alone).
#pragma once

#include <cstddef>

namespace morvex {

// True when `buffer`, `capacity` and `size` follow the rule; a call refuses them otherwise with
// MORVEX_INVALID_ARGUMENT, writing nothing.
[[nodiscard]] inline bool CallerBufferValid(const void* buffer, std::size_t capacity,
                                            const std::size_t* size) {
  return size != nullptr && (buffer != nullptr || capacity == 0);
}

}  // namespace morvex
