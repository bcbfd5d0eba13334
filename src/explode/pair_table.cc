// pair_table.cc: the match-head table, written distance code by distance code, each over every
// value of the bits after it, from the length table's root.
#include "explode/pair_table.h"

#include "explode/fast_table.h"

namespace morvex {

void BuildPairTable(const uint32_t* distance, const uint32_t* length, uint32_t lengthRootBits,
                    uint32_t lowBits, uint32_t* slots) {
  constexpr uint32_t kLongestDistanceCode = 8;
  static_assert(kFastDistanceBits <= kLongestDistanceCode);
  constexpr uint32_t kShortestRow = 1u << (kPairBits - kLongestDistanceCode);
  // The distance codes: the first root slot of each (its code's bits, the rest zeros).
  uint32_t firsts[1u << kFastDistanceBits];
  uint32_t codes = 0;
  uint32_t shortest = kLongestDistanceCode;
  for (uint32_t first = 0; first < (1u << kFastDistanceBits); ++first) {
    const uint32_t distanceBits = distance[first] & 0xFF;
    firsts[codes] = first;
    codes += (first >> distanceBits) == 0 ? 1 : 0;
    shortest = distanceBits < shortest ? distanceBits : shortest;
  }
  // The length half of a slot for each value of the bits after a distance code, and the bits
  // its code takes (more than any row's width when it is no pair). The bits past the index count
  // as zeros, which a length code that ends within the index does not depend on.
  uint32_t lengthPart[kPairSlots / 2];
  uint8_t lengthBits[kPairSlots / 2];
  const uint32_t lengthMask = (1u << lengthRootBits) - 1;
  for (uint32_t rest = 0; rest < (1u << (kPairBits - shortest)); ++rest) {
    const uint32_t lengthEntry = length[rest & lengthMask];
    const uint32_t value = lengthEntry >> 16;
    const bool pair = (lengthEntry & (kFastLink | kFastExtra)) == 0 && value < 128;
    lengthPart[rest] = value << 8 | (1 + lowBits + (lengthEntry & 0xFF));
    lengthBits[rest] = static_cast<uint8_t>(pair ? lengthEntry & 0xFF : kPairBits + 1);
  }
  for (uint32_t code = 0; code < codes; ++code) {
    const uint32_t first = firsts[code];
    const uint32_t distanceEntry = distance[first];
    const uint32_t distanceBits = distanceEntry & 0xFF;
    const uint32_t width = kPairBits - distanceBits;
    const uint32_t head = (distanceEntry & 0xFFFF0000u) | distanceBits;
    const uint32_t step = 1u << distanceBits;
    uint32_t* slot = slots + first;
    for (uint32_t rest = 0; rest < (1u << width);
         rest += kShortestRow, slot += kShortestRow * step) {
      for (uint32_t k = 0; k < kShortestRow; ++k) {
        const uint32_t part = lengthPart[rest + k] + head;
        slot[k * step] = lengthBits[rest + k] <= width ? part : kPairElsewhere;
      }
    }
  }
}

}  // namespace morvex
