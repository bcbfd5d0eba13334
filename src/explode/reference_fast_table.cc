// reference_fast_table.cc: the packed tables built in canonical code order: the codes that end in
// the root take their slots in a period of 2^length slots that is doubled with a block copy
// before the next length, which repeats every code over the bits beyond its end; the longer
// codes, which come last and grouped by their first bits, get one sub-table per group.
#include "explode/reference_fast_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "explode/fast_table.h"
namespace morvex {

namespace {

constexpr uint32_t kLongest = 16;
constexpr uint32_t kMostSymbols = 288;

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

}  // namespace

bool PlainBuildFastTable(const uint8_t* lengths, uint32_t symbolCount, const uint16_t* baseValues,
                         const uint16_t* extraBits, uint32_t rootBits, uint32_t lookupBits,
                         uint32_t* slots, uint32_t capacity) {
  if (symbolCount == 0 || symbolCount > kMostSymbols || rootBits == 0 || rootBits > kLongest)
    return false;
  // Lengths come in runs of equal values; counting run by run keeps each count from waiting on
  // the store of the symbol before.
  uint32_t count[kLongest + 1] = {};
  for (uint32_t symbol = 0; symbol < symbolCount;) {
    const uint32_t length = lengths[symbol];
    if (length == 0 || length > kLongest) return false;
    uint32_t end = symbol + 1;
    while (end < symbolCount && lengths[end] == length) ++end;
    count[length] += end - symbol;
    symbol = end;
  }
  // Complete: the codes fill the code space exactly.
  uint32_t space = 0;
  for (uint32_t length = 1; length <= kLongest; ++length) {
    space += count[length] << (kLongest - length);
  }
  if (space != 1u << kLongest) return false;
  const uint32_t rootSize = 1u << rootBits;
  if (rootSize > capacity) return false;

  // The symbols in canonical order: by length, and by number within a length.
  uint32_t start[kLongest + 2] = {};
  for (uint32_t length = 1; length <= kLongest; ++length) {
    start[length + 1] = start[length] + count[length];
  }
  uint16_t order[kMostSymbols];
  {
    uint32_t at[kLongest + 1];
    std::memcpy(at, start, sizeof at);
    for (uint32_t symbol = 0; symbol < symbolCount;) {
      const uint32_t length = lengths[symbol];
      uint32_t position = at[length];
      do {
        order[position++] = static_cast<uint16_t>(symbol++);
      } while (symbol < symbolCount && lengths[symbol] == length);
      at[length] = position;
    }
  }

  // The look-ahead of the decode tables of decode_table.h, by canonical position: their root
  // width l (the lookup width brought within the shortest and longest lengths, as their builder
  // does) for a code no longer than that, else the bits down to the end of the sub-table the
  // code ends in. A sub-table below the first w bits of a code is as wide as the longest code
  // that shares those bits needs, at most l; one that holds longer codes still is l bits wide
  // and has sub-tables of its own. Codes that share their first w bits lie together in
  // canonical order, the longest last, so one backward pass finds each group's longest.
  uint8_t look[kMostSymbols];
  uint32_t l;          // the decode tables' root width
  uint32_t firstLong;  // canonical position of the first code longer than l
  {
    uint32_t shortest = 1;
    while (count[shortest] == 0) ++shortest;
    uint32_t longest = kLongest;
    while (count[longest] == 0) --longest;
    l = std::min(std::max(lookupBits, shortest), longest);
    firstLong = start[l + 1];
    // The first canonical code of each length.
    uint32_t firstCode[kLongest + 2] = {};
    for (uint32_t length = 2; length <= kLongest; ++length) {
      firstCode[length] = (firstCode[length - 1] + count[length - 1]) << 1;
    }
    uint32_t groupPrefix[kLongest + 1];
    uint32_t groupLongest[kLongest + 1] = {};
    std::fill(std::begin(groupPrefix), std::end(groupPrefix), ~0u);
    uint32_t length = longest;
    for (uint32_t at = symbolCount; at-- > firstLong;) {
      while (at < start[length]) --length;
      const uint32_t code = firstCode[length] + (at - start[length]);
      uint32_t bits = l;
      for (uint32_t w = l, level = 0; length > w; w += l, ++level) {
        const uint32_t prefix = code >> (length - w);
        if (groupPrefix[level] != prefix) {
          groupPrefix[level] = prefix;
          groupLongest[level] = length;
        }
        bits = w + std::min(l, groupLongest[level] - w);
        if (length <= bits) break;
      }
      if (bits > kFastMostLook) return false;
      look[at] = static_cast<uint8_t>(bits);
    }
  }
  const auto entryOf = [&](uint32_t at) {
    const uint32_t symbol = order[at];
    uint32_t entry = baseValues == nullptr ? symbol << 16 : uint32_t{baseValues[symbol]} << 16;
    if (extraBits != nullptr && (extraBits[symbol] & 0xFF) != 0) entry |= kFastExtra;
    return entry | (at < firstLong ? l : uint32_t{look[at]}) << 8;
  };

  // The codes that end in the root.
  uint32_t code = 0;  // the canonical code of order[index], most significant bit first
  uint32_t index = 0;
  uint32_t periodBits = 0;
  for (uint32_t length = 1; length <= rootBits; ++length) {
    if (count[length] != 0) {
      for (; periodBits < length; ++periodBits) {
        if (periodBits == 0) continue;  // nothing placed yet
        std::memcpy(slots + (1u << periodBits), slots, (std::size_t{1} << periodBits) * 4);
      }
      for (uint32_t k = 0; k < count[length]; ++k, ++index, ++code) {
        slots[StreamBits(code, length)] = entryOf(index) | length;
      }
    }
    code <<= 1;
  }
  for (; periodBits < rootBits; ++periodBits) {
    std::memcpy(slots + (1u << periodBits), slots, (std::size_t{1} << periodBits) * 4);
  }

  // The longer codes, in groups that share their first rootBits bits; the last of a group is
  // its longest. `code` is now the first code of length rootBits + 1.
  uint32_t used = rootSize;
  uint32_t length = rootBits + 1;
  while (index < symbolCount) {
    while (index == start[length + 1]) {  // no code of this length left
      ++length;
      code <<= 1;
    }
    const uint32_t prefix = code >> (length - rootBits);
    // Find the group's end and its longest length.
    uint32_t endIndex = index;
    uint32_t endCode = code;
    uint32_t endLength = length;
    uint32_t longest = length;
    while (endIndex < symbolCount) {
      while (endIndex == start[endLength + 1]) {
        ++endLength;
        endCode <<= 1;
      }
      if (endCode >> (endLength - rootBits) != prefix) break;
      longest = endLength;
      ++endIndex;
      ++endCode;
    }
    const uint32_t width = longest - rootBits;
    if (used + (1u << width) > capacity) return false;
    slots[StreamBits(prefix, rootBits)] = kFastLink | width << 8 | rootBits | used << 16;
    uint32_t* const table = slots + used;
    used += 1u << width;
    for (; index < endIndex; ++index, ++code) {
      while (index == start[length + 1]) {
        ++length;
        code <<= 1;
      }
      const uint32_t rest = length - rootBits;
      const uint32_t entry = entryOf(index) | rest;
      for (uint32_t slot = StreamBits(code & ((1u << rest) - 1), rest); slot < (1u << width);
           slot += 1u << rest) {
        table[slot] = entry;
      }
    }
  }
  return true;
}

}  // namespace morvex
