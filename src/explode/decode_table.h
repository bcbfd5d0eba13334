// decode_table.h: builds the lookup tables through which the explode decoder reads prefix codes,
// from a list of code lengths, and frees them. Knows nothing of the bit stream itself.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace morvex {

// One slot of a decode table.
//   op      0-15: a symbol with a base value; `value` is the base, op the extra bits after it
//           16:   a literal; `value` is the byte
//           17-32: a link to a sub-table of op - 16 bits at `subtable`
//           99:   an invalid code (a code no symbol owns)
//   bits    stream bits this slot accounts for: for a symbol the code's length minus the bits
//           resolved by the tables above; for a link the width of the table holding it
//   value / subtable, one of the two as op says
struct DecodeEntry {
  uint8_t op;
  uint8_t bits;
  union {
    uint16_t value;
    DecodeEntry* subtable;
  };
};
static_assert(sizeof(DecodeEntry) == 2 * sizeof(void*));

inline constexpr uint8_t kLiteralOp = 16;
inline constexpr uint8_t kInvalidOp = 99;
inline constexpr uint32_t kMaxSymbolCount = 288;

// A decode table is referred to by the first entry of its root table (null: no table). Every
// table, root or sub-table, lives in a heap block of its own of 2^j + 1 entries: a chain entry,
// whose `subtable` points at the first entry of the table allocated next (or is null), followed
// by the table's 2^j entries. The chain runs root first and serves only for freeing.
using DecodeTable = DecodeEntry*;

// Builds the decode table of the canonical prefix code of `lengths` (`symbolCount` entries, 1
// to 288, each 0 to 16). Symbols below `simpleCount` are literals; for the others
// `baseValues` and `extraBits` are indexed by symbol - simpleCount. `lookupBits` is the wanted
// root width on entry, raised to the shortest or lowered to the longest code length, and the
// width used on return.
// Returns 0 for a complete code, or no code at all (`table` null, `lookupBits` 0); 1 for an
// incomplete code, built with its spare codes invalid; 2 for over-subscribed lengths, nothing
// built and `table` not set; 3 when the heap refused a block, everything released and `table`
// not to be used. The caller frees the table after 0 or 1.
[[nodiscard]] int BuildDecodeTable(Host& platform, const uint8_t* lengths, uint32_t symbolCount,
                                   uint32_t simpleCount, const uint16_t* baseValues,
                                   const uint16_t* extraBits, DecodeTable& table,
                                   uint32_t& lookupBits);

// The same builder as a plain walk over the codes one by one, each stored slot by slot. Kept as
// the reference that BuildDecodeTable is tested against; returns the same results.
[[nodiscard]] int PlainBuildDecodeTable(Host& platform, const uint8_t* lengths,
                                        uint32_t symbolCount, uint32_t simpleCount,
                                        const uint16_t* baseValues, const uint16_t* extraBits,
                                        DecodeTable& table, uint32_t& lookupBits);

// Releases every block of `table` along its chain; does nothing for a null table.
void FreeDecodeTable(Host& platform, DecodeTable table);

}  // namespace morvex
