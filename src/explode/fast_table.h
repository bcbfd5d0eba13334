// fast_table.h: the packed lookup tables that the fast decoding loop reads the built-in codes
// through: one 32-bit word per slot, indexed by the stream bits as they come (the inversion of
// the codes folded into the table), with wide roots so that sub-tables are rare. Built per entry
// from the code lengths into memory that the caller gives; the builder takes none of its own.
#pragma once

#include <cstdint>

#include "explode/pair_table.h"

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
// In a literal table, bit 14 marks instead a root slot that holds the two literals one bit longer
// than the root whose codes start with its bits (FoldOneBitSubTables): bits 16-23 give the one
// whose last stream bit is 0, bits 24-31 the other; bits 0-12 count as for either.
inline constexpr uint32_t kFastTwoLiterals = 1u << 14;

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
// memory of its kind's number of slots, and, where literals are coded, the memory of the
// match-head table of pair_table.h (kPairTableSlots).
struct FastTables {
  uint32_t* literal = nullptr;
  uint32_t* length = nullptr;
  uint32_t* distance = nullptr;
  uint32_t* pair = nullptr;
};

// Room for the tables of any set in one record, for the callers that do not take them from the
// heap.
struct FastTableStore {
  uint32_t literal[kFastLiteralSlots];
  uint32_t length[kFastLengthSlots];
  uint32_t distance[kFastDistanceSlots];
  uint32_t pair[kPairTableSlots];
  [[nodiscard]] FastTables Tables() { return {literal, length, distance, pair}; }
};

// The most bits a symbol's look-ahead may count (bits 8-12 of a slot).
inline constexpr uint32_t kFastMostLook = 31;

inline constexpr uint32_t kFastLongest = 16;       // the longest code length
inline constexpr uint32_t kFastMostSymbols = 288;  // the most symbols a code may have

// A symbol's value and extra flag as its slots hold them (bits 14 and 16-31): the value of its
// base where there is a base table, else its number; the flag where there is an extra-bit table
// and the symbol's count (its low byte) is not 0. The forms for the codes that are ordered at
// compile time name what they have (a comparison of a table's address with null is not a
// constant everywhere).
struct FastSymbolNumbers {
  constexpr uint32_t operator()(uint32_t symbol) const { return symbol << 16; }
};
struct FastBaseValues {
  const uint16_t* baseValues;
  const uint16_t* extraBits;
  constexpr uint32_t operator()(uint32_t symbol) const {
    return uint32_t{baseValues[symbol]} << 16 | ((extraBits[symbol] & 0xFF) != 0 ? kFastExtra : 0);
  }
};

// A code as the builder reads it: its symbols in canonical order (by length, and by number
// within a length), each as the value and extra flag that its slots hold, with the number of
// codes of each length. The built-in codes are put in this order at compile time; any other code
// at run time.
struct FastCode {
  uint16_t count[kFastLongest + 1];  // codes of each length (count[0] is 0)
  uint32_t heads[kFastMostSymbols];  // the symbols' values and flags in canonical order
  uint16_t symbolCount;
  bool complete;  // every length 1 to 16 and the codes fill the code space exactly
};

// Puts the `symbolCount` symbols of `lengths` in canonical order, each with the value and flag
// that `headOf` gives it (FastSymbolNumbers, FastBaseValues or the like). The result is
// `complete` only when there are 1 to 288 symbols, every length is 1 to 16 and the code is
// complete.
template <typename HeadOf>
constexpr FastCode OrderFastCode(const uint8_t* lengths, uint32_t symbolCount, HeadOf headOf) {
  FastCode code{};
  if (symbolCount == 0 || symbolCount > kFastMostSymbols) return code;
  for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
    const uint32_t length = lengths[symbol];
    if (length == 0 || length > kFastLongest) return code;
    ++code.count[length];
  }
  uint32_t space = 0;
  for (uint32_t length = 1; length <= kFastLongest; ++length) {
    space += uint32_t{code.count[length]} << (kFastLongest - length);
  }
  if (space != 1u << kFastLongest) return code;
  uint32_t at[kFastLongest + 1] = {};
  for (uint32_t length = 1; length < kFastLongest; ++length) {
    at[length + 1] = at[length] + code.count[length];
  }
  for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
    code.heads[at[lengths[symbol]]++] = headOf(symbol);
  }
  code.symbolCount = static_cast<uint16_t>(symbolCount);
  code.complete = true;
  return code;
}

// Builds the table of `code` with a root of `rootBits`, into `slots` (`capacity` of them). Each
// symbol's slots record the look-ahead of the decode tables that BuildDecodeTable makes of the
// same lengths with a root of `lookupBits`. Returns false when the code is not complete, the
// root is not 1 to 16 bits wide or the tables would not fit; the slots are then not to be used.
[[nodiscard]] bool BuildFastTableOfCode(const FastCode& code, uint32_t rootBits,
                                        uint32_t lookupBits, uint32_t* slots, uint32_t capacity);

// In the literal table built of `code` with a root of `rootBits`, replaces each link to a
// sub-table of one bit by a slot that holds both of its literals (kFastTwoLiterals), where both
// look as far: a literal then takes one lookup and no branch. Does nothing for a code whose
// longest codes are not one bit longer than the root. Its slots are then read through
// PickLiteral, and its sub-tables of one bit are left unused.
void FoldOneBitSubTables(const FastCode& code, uint32_t rootBits, uint32_t* slots);

// Builds the literal table of `code` as BuildFastTableOfCode and then FoldOneBitSubTables do,
// with the same result in its root, for the same arguments: where every code one bit longer than
// the root folds, its slots are stored folded straight away and no sub-table is built.
[[nodiscard]] bool BuildFoldedLiteralTable(const FastCode& code, uint32_t rootBits,
                                           uint32_t lookupBits, uint32_t* slots, uint32_t capacity);

// The literal of a literal slot in bits 16-23 of the result: for a slot that holds two, the one
// that the stream bit after the root picks, with `bits` the stream bits from the code's first
// (first in bit 0).
template <uint32_t kRootBits>
[[nodiscard]] inline uint32_t PickLiteral(uint32_t slot, uint64_t bits) {
  const uint32_t pick = static_cast<uint32_t>(bits >> kRootBits) & (slot >> 14) & 1;
  return slot >> (pick << 3);
}

// The same for the canonical code of `lengths` (`symbolCount` entries, 1 to 16 each), its
// symbols taking their values from `baseValues` and, where `extraBits` is not 0, the extra flag;
// with no base table a symbol's value is its number. Returns false also when the lengths are not
// a complete code of lengths 1 to 16.
[[nodiscard]] bool BuildFastTable(const uint8_t* lengths, uint32_t symbolCount,
                                  const uint16_t* baseValues, const uint16_t* extraBits,
                                  uint32_t rootBits, uint32_t lookupBits, uint32_t* slots,
                                  uint32_t capacity);

}  // namespace morvex
