// bit_writer.cc: the LSB-first bit writer.
#include "implode/bit_writer.h"

#include <utility>

namespace morvex {

// Collects bits in a 32-bit buffer and moves out each full byte; the 7 bits at most left over and
// 24 new ones still fit.
void WriteBits(BitWriter& writer, uint32_t value, uint32_t n) {
  writer.buffer |= (value & ((uint32_t{1} << n) - 1)) << writer.count;
  writer.count += n;
  writer.totalBits += n;
  while (writer.count >= 8) {
    writer.bytes.push_back(static_cast<uint8_t>(writer.buffer));
    writer.buffer >>= 8;
    writer.count -= 8;
  }
}

std::vector<uint8_t> FinishBits(BitWriter& writer) {
  // Bits above `count` are already zero, so they serve as the padding.
  if (writer.count > 0) writer.bytes.push_back(static_cast<uint8_t>(writer.buffer));
  writer.buffer = 0;
  writer.count = 0;
  return std::move(writer.bytes);
}

}  // namespace morvex
