// fast_table.cc: the packed tables, built length by length over the canonical order: the codes
// that end in the root are stored once each in a period of 2^length slots that block copies
// double before the next length, which repeats every code over the bits beyond its end; the
// longer codes, which come last and grouped by their first bits, get one sub-table per group.
// The look-ahead is worked out per group of codes in one backward pass.
#include "explode/fast_table.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morvex {

namespace {

constexpr std::array<uint8_t, 256> MakeReversedBytes() {
  std::array<uint8_t, 256> reversed{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    for (uint32_t bit = 0; bit < 8; ++bit) {
      reversed[byte] = static_cast<uint8_t>(reversed[byte] | ((byte >> bit) & 1) << (7 - bit));
    }
  }
  return reversed;
}
constexpr std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

// The stream bits of the `bits`-bit code `code` (most significant bit first on the stream, and
// every bit inverted), first stream bit in bit 0.
inline uint32_t StreamBits(uint32_t code, uint32_t bits) {
  const uint32_t reversed =
      (uint32_t{kReversedBytes[code & 0xFF]} << 8 | kReversedBytes[(code >> 8) & 0xFF]) >>
      (16 - bits);
  return ~reversed & ((1u << bits) - 1);
}

// Repeats the first `period` slots until `size` slots are filled (both powers of two).
inline void RepeatPeriod(uint32_t* slots, uint32_t period, uint32_t size) {
  // Periods below four slots are spread slot by slot, to 16 slots at most; copies of 16 bytes
  // double the rest up to 1 KiB, block copies the larger ones.
  if (period < 4) {
    const uint32_t end = std::min(size, 16u);
    for (uint32_t slot = period; slot < end; ++slot) slots[slot] = slots[slot & (period - 1)];
    period = end;
  }
  for (; period < size && period < 256; period *= 2) {
    for (uint32_t slot = 0; slot < period; slot += 4) {
      std::memcpy(slots + period + slot, slots + slot, 4 * sizeof(uint32_t));
    }
  }
  for (; period < size; period *= 2) {
    std::memcpy(slots + period, slots, std::size_t{period} * sizeof(uint32_t));
  }
}

// A symbol's value and extra flag, in the slot's bits: with base values, the value of the
// symbol's base; without, its number; the flag only with extra-bit counts.
template <bool kBaseValues, bool kExtraBits>
inline uint32_t HeadOf(uint32_t symbol, const uint16_t* baseValues, const uint16_t* extraBits) {
  uint32_t entry = (kBaseValues ? uint32_t{baseValues[symbol]} : symbol) << 16;
  if (kExtraBits) entry |= (extraBits[symbol] & 0xFF) != 0 ? kFastExtra : 0;
  return entry;
}

template <bool kBaseValues, bool kExtraBits>
bool BuildOfKind(const FastCode& code, const uint16_t* baseValues, const uint16_t* extraBits,
                 uint32_t rootBits, uint32_t lookupBits, uint32_t* slots, uint32_t capacity) {
  const uint32_t rootSize = 1u << rootBits;
  const uint16_t* const count = code.count;
  const uint16_t* const symbols = code.symbols;
  const auto headOf = [&](uint32_t at) {
    return HeadOf<kBaseValues, kExtraBits>(symbols[at], baseValues, extraBits);
  };

  // Where each length starts in canonical order, and its first code.
  uint32_t start[kFastLongest + 2];
  uint32_t firstCode[kFastLongest + 1];
  start[1] = 0;
  firstCode[1] = 0;
  for (uint32_t length = 1; length <= kFastLongest; ++length) {
    start[length + 1] = start[length] + count[length];
    if (length < kFastLongest) firstCode[length + 1] = (firstCode[length] + count[length]) << 1;
  }
  uint32_t shortest = 1;
  while (count[shortest] == 0) ++shortest;
  uint32_t longest = kFastLongest;
  while (count[longest] == 0) --longest;

  // The look-ahead of the decode tables of decode_table.h: their root width l (the lookup width
  // brought within the shortest and longest lengths, as their builder does) for a code no
  // longer than that, else the bits down to the end of the sub-table the code ends in. A
  // sub-table below the first w bits of a code is as wide as the longest code that shares those
  // bits needs, at most l; one that holds longer codes still is l bits wide and has sub-tables
  // of its own. Codes that share their first w bits lie together in canonical order, the
  // longest last, so one backward pass finds each group's longest; another finds the longest of
  // each group that shares its first rootBits bits, which sizes the sub-tables here.
  const uint32_t l = std::min(std::max(lookupBits, shortest), longest);
  uint8_t look[kFastMostSymbols];          // by canonical position, for codes longer than l
  uint8_t groupLongest[kFastMostSymbols];  // for codes longer than rootBits
  {
    uint32_t prefix0 = ~0u;  // the first l bits of the group last met, and its longest
    uint32_t longest0 = 0;
    uint32_t deepPrefix[kFastLongest + 1];  // the same a level down (level 1 up)
    uint32_t deepLongest[kFastLongest + 1] = {};
    std::fill(deepPrefix, deepPrefix + kFastLongest + 1, ~0u);
    for (uint32_t length = longest; length > l; --length) {
      const uint32_t first = start[length];
      const uint32_t base = firstCode[length] - first;
      for (uint32_t at = start[length + 1]; at-- > first;) {
        const uint32_t value = base + at;
        const uint32_t prefix = value >> (length - l);
        longest0 = prefix == prefix0 ? longest0 : length;
        prefix0 = prefix;
        // l + min(l, longest0 - l): the width of the sub-table below the first l bits.
        uint32_t bits = std::min(longest0, 2 * l);
        // Only codes longer than twice l reach the sub-tables of sub-tables.
        for (uint32_t w = 2 * l, level = 1; length > bits; w += l, ++level) {
          const uint32_t deep = value >> (length - w);
          if (deepPrefix[level] != deep) {
            deepPrefix[level] = deep;
            deepLongest[level] = length;
          }
          bits = w + std::min(l, deepLongest[level] - w);
          if (bits > kFastMostLook) return false;
        }
        look[at] = static_cast<uint8_t>(bits);
      }
    }
    uint32_t rootPrefix = ~0u;
    uint32_t rootLongest = 0;
    for (uint32_t length = longest; length > rootBits; --length) {
      const uint32_t first = start[length];
      const uint32_t base = firstCode[length] - first;
      for (uint32_t at = start[length + 1]; at-- > first;) {
        const uint32_t prefix = (base + at) >> (length - rootBits);
        rootLongest = prefix == rootPrefix ? rootLongest : length;
        rootPrefix = prefix;
        groupLongest[at] = static_cast<uint8_t>(rootLongest);
      }
    }
  }

  // The codes that end in the root. Every root slot ends up written: by the codes, repeated,
  // or by a link.
  uint32_t period = 0;
  const uint32_t rootLongest = std::min(longest, rootBits);
  for (uint32_t length = shortest; length <= rootLongest; ++length) {
    if (count[length] == 0) continue;
    if (period != 0) RepeatPeriod(slots, period, 1u << length);
    period = 1u << length;
    const uint32_t first = start[length];
    const uint32_t end = start[length + 1];
    const uint32_t base = firstCode[length] - first;
    if (length <= l) {
      const uint32_t tail = l << 8 | length;
      for (uint32_t at = first; at < end; ++at) {
        slots[StreamBits(base + at, length)] = headOf(at) | tail;
      }
    } else {
      for (uint32_t at = first; at < end; ++at) {
        slots[StreamBits(base + at, length)] = headOf(at) | uint32_t{look[at]} << 8 | length;
      }
    }
  }
  if (period != 0) RepeatPeriod(slots, period, rootSize);

  // The longer codes, a sub-table for each group that shares its first rootBits bits, as wide
  // as the group's longest code needs.
  uint32_t used = rootSize;
  uint32_t tablePrefix = ~0u;
  uint32_t* table = nullptr;
  uint32_t tableSize = 0;
  for (uint32_t length = rootBits + 1; length <= longest; ++length) {
    const uint32_t rest = length - rootBits;
    const uint32_t step = 1u << rest;
    const uint32_t first = start[length];
    const uint32_t end = start[length + 1];
    const uint32_t base = firstCode[length] - first;
    // A root narrower than l leaves codes no longer than l below it.
    const bool lookedAt = length > l;
    for (uint32_t at = first; at < end; ++at) {
      const uint32_t value = base + at;
      const uint32_t prefix = value >> rest;
      if (prefix != tablePrefix) {
        tablePrefix = prefix;
        const uint32_t width = groupLongest[at] - rootBits;
        tableSize = 1u << width;
        if (used + tableSize > capacity) return false;
        slots[StreamBits(prefix, rootBits)] = kFastLink | width << 8 | rootBits | used << 16;
        table = slots + used;
        used += tableSize;
      }
      const uint32_t entry = headOf(at) | (lookedAt ? uint32_t{look[at]} : l) << 8 | rest;
      for (uint32_t slot = StreamBits(value & (step - 1), rest); slot < tableSize; slot += step) {
        table[slot] = entry;
      }
    }
  }
  return true;
}

}  // namespace

bool BuildFastTableOfCode(const FastCode& code, const uint16_t* baseValues,
                          const uint16_t* extraBits, uint32_t rootBits, uint32_t lookupBits,
                          uint32_t* slots, uint32_t capacity) {
  if (!code.complete || rootBits == 0 || rootBits > kFastLongest) return false;
  if ((1u << rootBits) > capacity) return false;
  if (baseValues != nullptr) {
    return extraBits != nullptr ? BuildOfKind<true, true>(code, baseValues, extraBits, rootBits,
                                                          lookupBits, slots, capacity)
                                : BuildOfKind<true, false>(code, baseValues, extraBits, rootBits,
                                                           lookupBits, slots, capacity);
  }
  return extraBits != nullptr ? BuildOfKind<false, true>(code, baseValues, extraBits, rootBits,
                                                         lookupBits, slots, capacity)
                              : BuildOfKind<false, false>(code, baseValues, extraBits, rootBits,
                                                          lookupBits, slots, capacity);
}

bool BuildFastTable(const uint8_t* lengths, uint32_t symbolCount, const uint16_t* baseValues,
                    const uint16_t* extraBits, uint32_t rootBits, uint32_t lookupBits,
                    uint32_t* slots, uint32_t capacity) {
  const FastCode code = OrderFastCode(lengths, symbolCount);
  return BuildFastTableOfCode(code, baseValues, extraBits, rootBits, lookupBits, slots, capacity);
}

}  // namespace morvex
