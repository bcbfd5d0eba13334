// fast_table.h: the packed lookup tables that the fast decoding loop reads the built-in codes
// through: one 32-bit word per slot, indexed by the stream bits as they come (the inversion of
// the codes folded into the table), with wide roots so that sub-tables are rare. Built per entry
// from the code lengths into memory that the decoder's state holds; the heap is not used.
#pragma once

#include <cstdint>

namespace morvex {

// One slot:
//   bits 0-7    stream bits the slot accounts for: a symbol's code length, or the root width
//               for a link
//   bits 8-12   for a link, the width of its sub-table; for a symbol, how many bits from the
//               start of its code the lookup of the decode tables of decode_table.h looks at
//               (their root width, or more for a code that ends in a sub-table of theirs): what
//               the input position is counted from
//   bit 14      the symbol has extra bits after it (a length code's op is not 0)
//   bit 15      a link: bits 16-31 give the sub-table's first slot, counted from the root's
//   bits 16-31  the symbol's value: the literal byte, or the base value
inline constexpr uint32_t kFastLink = 1u << 15;
inline constexpr uint32_t kFastExtra = 1u << 14;

inline constexpr uint32_t kFastLiteralBits = 12;    // root widths
inline constexpr uint32_t kFastLengthBits = 10;     // with coded literals, whose table is large
inline constexpr uint32_t kFastRawLengthBits = 11;  // with plain literals: fewer sub-tables
inline constexpr uint32_t kFastDistanceBits = 8;

// The length root of a set with coded literals or with plain ones.
[[nodiscard]] constexpr uint32_t FastLengthBits(bool codedLiterals) {
  return codedLiterals ? kFastLengthBits : kFastRawLengthBits;
}

// Room for the root and sub-tables of each kind; every built-in code fits.
inline constexpr uint32_t kFastLiteralSlots = (1u << kFastLiteralBits) + 1024;
inline constexpr uint32_t kFastLengthSlots = (1u << kFastRawLengthBits) + 1024;
// No distance code is longer than 8 bits: its table has no sub-tables, and a code that needed one
// would not fit.
inline constexpr uint32_t kFastDistanceSlots = 1u << kFastDistanceBits;

// The tables of one table set (no literal table where literals are plain bytes), each in
// memory of its kind's number of slots.
struct FastTables {
  uint32_t* literal = nullptr;
  uint32_t* length = nullptr;
  uint32_t* distance = nullptr;
};

// Room for the tables of any set in one record, for the callers that do not take them from the
// heap.
struct FastTableStore {
  uint32_t literal[kFastLiteralSlots];
  uint32_t length[kFastLengthSlots];
  uint32_t distance[kFastDistanceSlots];
  [[nodiscard]] FastTables Tables() { return {literal, length, distance}; }
};

// The most bits a symbol's look-ahead may count (bits 8-12 of a slot).
inline constexpr uint32_t kFastMostLook = 31;

// Builds the table of the canonical code of `lengths` (`symbolCount` entries, 1 to 16 each, a
// complete code) with a root of `rootBits`, into `slots` (`capacity` of them). Symbols take
// their values from `baseValues` and, where `extraBits` is not 0, the extra flag; with no base
// table a symbol's value is its number. Each symbol's slots record the look-ahead of the decode
// tables that BuildDecodeTable makes of the same lengths with a root of `lookupBits`. Returns
// false when the lengths are not a complete code of lengths 1 to 16 or the tables would not fit;
// the slots are then not to be used.
[[nodiscard]] bool BuildFastTable(const uint8_t* lengths, uint32_t symbolCount,
                                  const uint16_t* baseValues, const uint16_t* extraBits,
                                  uint32_t rootBits, uint32_t lookupBits, uint32_t* slots,
                                  uint32_t capacity);

}  // namespace morvex
