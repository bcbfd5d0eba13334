// builtin_tables.h: the packed tables of the three sets of built-in codes (fast_table.h), made at
// compile time, and their copies for one entry: the entry takes a heap block for each table, has
// the constant tables copied into them and gives the blocks back when it is done.
#pragma once

#include <cstdint>

#include "explode/explode_types.h"
#include "explode/fast_table.h"
#include "platform/platform.h"

namespace morvex {

// A table made at compile time: its slots, of which the first `used` (the root and the
// sub-tables after it) are the table.
struct PackedTable {
  const uint32_t* slots = nullptr;
  uint32_t used = 0;
};

// The tables of one set. No literal table where literals are plain bytes.
struct BuiltInTables {
  PackedTable literal;
  PackedTable length;
  PackedTable distance;
  PackedTable pair;
};

[[nodiscard]] const BuiltInTables& BuiltInTablesOf(TableSet set);

// Takes the blocks of `set` from the heap, one for each code in the order literal, length,
// distance, then one for the match-head table where literals are coded (else it goes in the
// length table's block, at kRawPairOffset), and copies the tables into them. Returns false when the
// heap refused a block, every block already given back.
[[nodiscard]] bool TakeFastTableSet(Host& host, TableSet set, FastTables& tables);

// Gives the blocks of TakeFastTableSet back, the match-head table's first.
void FreeFastTableSet(Host& host, FastTables& tables);

}  // namespace morvex
