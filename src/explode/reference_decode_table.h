// reference_decode_table.h: the decode tables in the plain form of the format's description: a
// root table indexed by the next bits of the stream and sub-tables for the longer codes, built by
// a walk over the codes one by one that stores each code slot by slot, as the canonical
// construction reads. It is the oracle that the packed tables of the direct loop
// (builtin_tables.h) are tested against, and it serves the plain loop (reference_explode_loop.h),
// which shares nothing with the fast code.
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

// What a build gives.
enum class [[nodiscard]] BuildResult : int{
    Complete = 0,        // a complete code, or no code at all
    Incomplete = 1,      // built, the codes that no symbol owns decoding as invalid
    OverSubscribed = 2,  // more codes than a prefix code holds: nothing built
    NoMemory = 3,        // the heap refused a block: everything released
};

// Builds the decode table of the canonical prefix code of `lengths` (`symbolCount` entries, 1
// to 288, each 0 to 16). Symbols below `simpleCount` are literals; for the others
// `baseValues` and `extraBits` are indexed by symbol - simpleCount. `lookupBits` is the wanted
// root width on entry, raised to the shortest or lowered to the longest code length, and the
// width used on return.
// Returns Complete for a complete code, or no code at all (`table` null, `lookupBits` 0);
// Incomplete for an incomplete code, built with its spare codes invalid; OverSubscribed for
// over-subscribed lengths, nothing built and `table` not set; NoMemory when the heap refused a
// block, everything released and `table` not to be used. The caller frees the table after
// Complete or Incomplete.
[[nodiscard]] BuildResult BuildDecodeTable(Host& host, const uint8_t* lengths, uint32_t symbolCount,
                                           uint32_t simpleCount, const uint16_t* baseValues,
                                           const uint16_t* extraBits, DecodeTable& table,
                                           uint32_t& lookupBits);

// Releases every block of `table` along its chain; does nothing for a null table.
void FreeDecodeTable(Host& host, DecodeTable table);

}  // namespace morvex
