// fast_table.h: the form of the packed lookup tables that the direct loop reads the built-in codes
// through: one 32-bit word per slot, indexed by the stream bits as they come (the inversion of
// the codes folded into the table), with wide roots so that sub-tables are rare, and the
// match-head table, whose one lookup gives a match's distance and length codes together. The
// tables themselves are made at compile time (builtin_tables.h).
#pragma once

#include <cstdint>

namespace morvex {

// One slot of a literal, length or distance table:
//   bits 0-7    stream bits the slot accounts for: a symbol's code length, or the root width
//               for a link
//   bits 8-12   for a link, the width of its sub-table; for a symbol, how many bits from the
//               start of its code the lookup of the plain decode tables looks at (their root
//               width, or more for a code that ends in a sub-table of theirs): what the input
//               position is counted from
//   bit 14      the symbol has extra bits after it (a length code's op is not 0)
//   bit 15      a link: bits 16-31 give the sub-table's first slot, counted from the root's
//   bits 16-31  the symbol's value: the literal byte, or the base value
inline constexpr uint32_t kFastLink = 1u << 15;
inline constexpr uint32_t kFastExtra = 1u << 14;
// In a literal table, bit 14 marks instead a root slot that holds the two literals one bit longer
// than the root whose codes start with its bits: bits 16-23 give the one whose last stream bit is
// 0, bits 24-31 the other; bits 0-12 count as for either.
inline constexpr uint32_t kFastTwoLiterals = 1u << 14;

// Root widths.
inline constexpr uint32_t kFastLiteralBits = 12;
inline constexpr uint32_t kFastLengthBits = 10;     // with coded literals, whose table is large
inline constexpr uint32_t kFastRawLengthBits = 10;  // with plain literals: room for the
                                                    // match-head table beside it
inline constexpr uint32_t kFastDistanceBits = 8;

// The length root of a set with coded literals or with plain ones.
[[nodiscard]] constexpr uint32_t FastLengthBits(bool codedLiterals) {
  return codedLiterals ? kFastLengthBits : kFastRawLengthBits;
}

// One slot of the match-head table, indexed by the stream bits after a match's flag and distance
// low bits:
//   bits 0-5    stream bits the match head takes: flag, low bits, distance and length codes (or,
//               where the pair is not here, flag, low bits and distance code)
//   bit 6       with bit 15: the length code is taken too, and 8 extra bits follow it; bits 8-14
//               give its base value. A drop of the slot's bits is not changed by it, as a drop
//               counts the low 6 bits alone.
//   bits 8-14   the length (its base value)
//   bit 15      not here: the codes do not both end within the index, or the length has extra
//               bits; bits 0-5 and 16-31 then give the distance code alone (every distance code
//               ends within the index), bits 8-14 are not to be used, unless bit 6 says so
//   bits 16-31  the distance's base value
inline constexpr uint32_t kPairBits = 11;  // with coded literals
inline constexpr uint32_t kPairSlots = 1u << kPairBits;
inline constexpr uint32_t kRawPairBits = 10;  // with plain literals, in the length table's block
inline constexpr uint32_t kRawPairSlots = 1u << kRawPairBits;
inline constexpr uint32_t kPairExtra = 1u << 6;
inline constexpr uint32_t kPairElsewhere = 1u << 15;

// The match-head index of a set with coded literals or with plain ones.
[[nodiscard]] constexpr uint32_t PairBits(bool codedLiterals) {
  return codedLiterals ? kPairBits : kRawPairBits;
}

// The heap block of each table of an entry, in slots: room for its root and sub-tables.
inline constexpr uint32_t kFastLiteralSlots = 5120;
inline constexpr uint32_t kFastLengthSlots = 3072;
inline constexpr uint32_t kFastDistanceSlots = 1u << kFastDistanceBits;  // no sub-tables
inline constexpr uint32_t kPairTableSlots = 4608;

// Where literals are plain bytes, the match-head table shares the length table's block: it starts
// at this slot, after the length table.
inline constexpr uint32_t kRawPairOffset = kFastLengthSlots - kRawPairSlots;

// The tables of one entry (no literal table where literals are plain bytes), each in a block of
// its kind's number of slots, and the match-head table: where literals are coded in a block of its
// own (kPairTableSlots), else at kRawPairOffset in the length table's block.
struct FastTables {
  uint32_t* literal = nullptr;
  uint32_t* length = nullptr;
  uint32_t* distance = nullptr;
  uint32_t* pair = nullptr;
};

// The literal of a literal slot in bits 16-23 of the result: for a slot that holds two, the one
// that the stream bit after the root picks, with `bits` the stream bits from the code's first
// (first in bit 0).
[[nodiscard]] inline uint32_t PickLiteral(uint32_t slot, uint64_t bits) {
  const uint32_t pick = static_cast<uint32_t>(bits >> kFastLiteralBits) & (slot >> 14) & 1;
  return slot >> (pick << 3);
}

}  // namespace morvex
