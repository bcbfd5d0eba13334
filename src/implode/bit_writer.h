// bit_writer.h: an LSB-first bit stream into a byte vector, the layout the explode decoder
// reads: each byte's least significant bit first.
#pragma once

#include <cstdint>
#include <vector>

namespace morvex {

struct BitWriter {
  std::vector<uint8_t> bytes;  // complete bytes so far
  uint32_t buffer = 0;         // bits not yet in `bytes`, the next one in bit 0
  uint32_t count = 0;          // number of them, below 8 between calls
  uint64_t totalBits = 0;
};

// Appends the low `n` bits of `value` (n at most 24), bit 0 first.
void WriteBits(BitWriter& writer, uint32_t value, uint32_t n);

// Pads the last byte with zero bits and hands over the bytes: ceil(totalBits / 8) of them.
[[nodiscard]] std::vector<uint8_t> FinishBits(BitWriter& writer);

}  // namespace morvex
