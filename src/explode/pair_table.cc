// pair_table.cc: the match-head table, grown by doubling: the table of k bits, whose slots hold
// every pair that k bits decode, is each half of the table of k + 1 bits, which adds the pairs
// that take exactly k + 1 bits. The codes come from the packed tables, grouped by length.
#include "explode/pair_table.h"

#include <cstring>

#include "explode/fast_table.h"

namespace morvex {

namespace {

constexpr uint32_t kLongestDistanceCode = 8;
static_assert(kFastDistanceBits <= kLongestDistanceCode && kFastDistanceBits <= kPairBits);
// No length code of a pair is longer than the index less one bit of distance code.
constexpr uint32_t kLongestLengthCode = kPairBits - 1;

// The codes of one kind grouped by length: for each length, its codes' first slots (their bits,
// the rest zeros) and the halves of a slot that they give.
template <uint32_t kLongest, uint32_t kMost>
struct CodeGroups {
  uint16_t start[kLongest + 2];  // where the codes of each length begin
  uint16_t first[kMost];
  uint32_t part[kMost];
};

// Sorts the `count` codes whose first slots `firsts` holds into `groups` by the length that
// `bitsOf` gives each (1 to 12), keeping their order within a length; `partOf` gives a code's
// half slot. The counts and then the cursors of the lengths are kept in registers, in the 16-bit
// fields of three words, four lengths to a word.
template <uint32_t kLongest, uint32_t kMost, typename First, typename BitsOf, typename PartOf>
void GroupCodes(const First* firsts, uint32_t count, BitsOf bitsOf, PartOf partOf,
                CodeGroups<kLongest, kMost>& groups) {
  static_assert(kLongest <= 12 && kMost < 65536);
  uint64_t words[3] = {};
  const auto add = [&words](uint32_t bits) {
    const uint64_t one = uint64_t{1} << (16 * (bits & 3));
    words[0] += bits < 4 ? one : 0;
    words[1] += bits - 4 < 4 ? one : 0;
    words[2] += bits >= 8 ? one : 0;
  };
  const auto field = [&words](uint32_t bits) {
    const uint64_t word = bits < 4 ? words[0] : bits < 8 ? words[1] : words[2];
    return static_cast<uint32_t>(word >> (16 * (bits & 3))) & 0xFFFF;
  };
  for (uint32_t code = 0; code < count; ++code) add(bitsOf(firsts[code]) - 1);
  groups.start[0] = 0;
  groups.start[1] = 0;
  uint32_t at = 0;
  for (uint32_t bits = 1; bits <= kLongest; ++bits) {
    at += field(bits - 1);
    groups.start[bits + 1] = static_cast<uint16_t>(at);
  }
  for (uint32_t bits = 1; bits <= kLongest; ++bits) {
    const uint32_t index = bits - 1;
    words[index / 4] += (uint64_t{groups.start[bits]} - field(index)) << (16 * (index & 3));
  }
  for (uint32_t code = 0; code < count; ++code) {
    const uint32_t first = firsts[code];
    const uint32_t bits = bitsOf(first) - 1;
    const uint32_t to = field(bits);
    add(bits);
    groups.first[to] = static_cast<uint16_t>(first);
    groups.part[to] = partOf(first);
  }
}

// The shortest length that has codes in `groups` (one past the longest when none has).
template <uint32_t kLongest, uint32_t kMost>
uint32_t ShortestOf(const CodeGroups<kLongest, kMost>& groups) {
  uint32_t bits = 1;
  while (bits <= kLongest && groups.start[bits + 1] == groups.start[bits]) ++bits;
  return bits;
}

}  // namespace

void BuildPairTable(const uint32_t* distance, const uint32_t* length, uint32_t lengthRootBits,
                    uint32_t lowBits, uint32_t* slots) {
  constexpr uint32_t kDistanceSlots = 1u << kFastDistanceBits;
  // A root slot is a code's first when no bit of it lies past the code: slot 0, and a slot of
  // 2^(k-1) to 2^k - 1 when its code is k bits long or longer.
  uint16_t firsts[kPairSlots / 2];
  uint32_t codes = 1;
  firsts[0] = 0;
  for (uint32_t bit = 1; bit <= kFastDistanceBits; ++bit) {
    for (uint32_t first = 1u << (bit - 1); first < (1u << bit); ++first) {
      firsts[codes] = static_cast<uint16_t>(first);
      codes += (distance[first] & 0xFF) >= bit ? 1 : 0;
    }
  }
  CodeGroups<kLongestDistanceCode, kDistanceSlots> distances;
  GroupCodes(
      firsts, codes, [distance](uint32_t first) { return distance[first] & 0xFF; },
      [distance](uint32_t first) {
        return (distance[first] & 0xFFFF0000u) | (distance[first] & 0xFF);
      },
      distances);
  const uint32_t shortestDistance = ShortestOf(distances);

  // The length codes that can end within the index after the shortest distance code, with no
  // extra bits and a value that a slot holds.
  uint32_t lengthLimit = kPairBits - shortestDistance;
  lengthLimit = lengthLimit < lengthRootBits ? lengthLimit : lengthRootBits;
  const auto isPair = [length, lengthLimit](uint32_t first, uint32_t bit) {
    const uint32_t entry = length[first];
    const uint32_t bits = entry & 0xFF;
    return (entry & (kFastLink | kFastExtra)) == 0 && entry >> 16 < 128 && bits <= lengthLimit &&
           bits >= bit;
  };
  codes = 0;
  firsts[0] = 0;
  codes += isPair(0, 0) ? 1 : 0;
  for (uint32_t bit = 1; bit <= lengthLimit; ++bit) {
    for (uint32_t first = 1u << (bit - 1); first < (1u << bit); ++first) {
      firsts[codes] = static_cast<uint16_t>(first);
      codes += isPair(first, bit) ? 1 : 0;
    }
  }
  CodeGroups<kLongestLengthCode, kPairSlots / 2> lengths;
  GroupCodes(
      firsts, codes, [length](uint32_t first) { return length[first] & 0xFF; },
      [length, lowBits](uint32_t first) {
        return (length[first] >> 16) << 8 | (1 + lowBits + (length[first] & 0xFF));
      },
      lengths);
  const uint32_t shortestLength = ShortestOf(lengths);

  // The table of the bits below the shortest pair holds no pair; each doubling adds the pairs of
  // exactly its width.
  const uint32_t shortestPair = shortestDistance + shortestLength;
  const uint32_t bare = shortestPair <= kPairBits ? shortestPair - 1 : kPairBits;
  for (uint32_t slot = 0; slot < (1u << bare); ++slot) slots[slot] = kPairElsewhere;
  // Once the table is as wide as the longest distance code, each slot that holds no pair is given
  // its distance code, which doubling carries on.
  const auto noteDistances = [distance, lowBits, slots](uint32_t width) {
    for (uint32_t slot = 0; slot < (1u << width); ++slot) {
      const uint32_t entry = distance[slot & (kDistanceSlots - 1)];
      const uint32_t alone =
          kPairElsewhere | (entry & 0xFFFF0000u) | (1 + lowBits + (entry & 0xFF));
      slots[slot] = (slots[slot] & kPairElsewhere) != 0 ? alone : slots[slot];
    }
  };
  if (bare >= kFastDistanceBits) noteDistances(bare);
  for (uint32_t width = bare + 1; width <= kPairBits; ++width) {
    const uint32_t half = 1u << (width - 1);
    for (uint32_t slot = 0; slot < half; ++slot) slots[half + slot] = slots[slot];
    for (uint32_t distanceBits = shortestDistance;
         distanceBits <= kLongestDistanceCode && distanceBits + shortestLength <= width;
         ++distanceBits) {
      const uint32_t lengthBits = width - distanceBits;
      if (lengthBits > kLongestLengthCode) continue;
      const uint32_t distanceStart = distances.start[distanceBits];
      const uint32_t distanceEnd = distances.start[distanceBits + 1];
      for (uint32_t l = lengths.start[lengthBits]; l < lengths.start[lengthBits + 1]; ++l) {
        const uint32_t part = lengths.part[l];
        uint32_t* column = slots + (uint32_t{lengths.first[l]} << distanceBits);
        for (uint32_t d = distanceStart; d < distanceEnd; ++d) {
          column[distances.first[d]] = distances.part[d] + part;
        }
      }
    }
    if (width == kFastDistanceBits) noteDistances(width);
  }
}

}  // namespace morvex
