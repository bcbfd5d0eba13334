// Tests of the packed tables made at compile time, against the plain decode tables of the same
// codes: every stream pattern finds the same symbol through both, with the same length and the
// same look-ahead; the match-head table holds the pairs that the plain tables decode; and an
// entry's copies are the tables.
#include "explode/builtin_tables.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "explode/code_tables.h"
#include "explode/reference_explode_loop.h"

namespace morvex {
namespace {

constexpr TableSet kAllSets[] = {TableSet::LongText, TableSet::ShortText, TableSet::Binary};

// A symbol as the plain tables decode it from stream bits (first in bit 0).
struct PlainSymbol {
  const DecodeEntry* entry;
  uint32_t bits;    // the code's length
  uint32_t looked;  // bits the lookup looks at from the code's start
};

PlainSymbol PlainDecode(const DecodeEntry* table, uint32_t lookupBits, uint32_t bits) {
  PlainSymbol symbol{&table[~bits & kMaskTable[lookupBits]], 0, lookupBits};
  while (symbol.entry->op > kLiteralOp) {
    EXPECT_NE(symbol.entry->op, kInvalidOp);
    if (symbol.entry->op == kInvalidOp) break;
    symbol.bits += symbol.entry->bits;
    const uint32_t width = symbol.entry->op - kLiteralOp;
    symbol.looked = symbol.bits + width;
    symbol.entry = &symbol.entry->subtable[~(bits >> symbol.bits) & kMaskTable[width]];
  }
  symbol.bits += symbol.entry->bits;
  return symbol;
}

// The packed slot of the code at `bits`, with bits 0-7 counting the root too where it ends in a
// sub-table.
uint32_t PackedDecode(const uint32_t* table, uint32_t rootBits, uint32_t bits) {
  const uint32_t slot = table[bits & ((1u << rootBits) - 1)];
  if ((slot & kFastLink) == 0) return slot;
  const uint32_t end =
      table[(slot >> 16) + ((bits >> (slot & 0xFF)) & kMaskTable[(slot >> 8) & 0x1F])];
  EXPECT_EQ(end & kFastLink, 0u);
  return (end & ~0xFFu) | ((end & 0xFF) + (slot & 0xFF));
}

TEST(BuiltInTables, EveryStreamPatternDecodesAsThroughThePlainTables) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    MemoryHost host;
    TableSetTables plain;
    ASSERT_EQ(BuildTableSet(host, set, plain), BuildResult::Complete);
    const BuiltInTables& packed = BuiltInTablesOf(set);
    const bool coded = set == TableSet::LongText;
    struct Kind {
      const char* what;
      int plainKind;
      const uint32_t* slots;
      uint32_t rootBits;
    };
    std::vector<Kind> kinds = {{"length", 1, packed.length.slots, FastLengthBits(coded)},
                               {"distance", 2, packed.distance.slots, kFastDistanceBits}};
    if (coded) kinds.push_back({"literal", 0, packed.literal.slots, kFastLiteralBits});
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.what);
      const bool literal = kind.plainKind == 0;
      for (uint32_t bits = 0; bits < (1u << 16); ++bits) {
        const PlainSymbol symbol =
            PlainDecode(plain.tables[kind.plainKind], plain.widths[kind.plainKind], bits);
        const uint32_t slot = PackedDecode(kind.slots, kind.rootBits, bits);
        ASSERT_EQ(slot & 0xFF, symbol.bits) << bits;
        ASSERT_EQ((slot >> 8) & 0x1F, symbol.looked) << bits;
        if (literal) {
          ASSERT_EQ((PickLiteral(slot, bits) >> 16) & 0xFF, symbol.entry->value) << bits;
          continue;
        }
        ASSERT_EQ(slot >> 16, symbol.entry->value) << bits;
        ASSERT_EQ((slot & kFastExtra) != 0, symbol.entry->op != 0) << bits;
      }
    }
    FreeTableSet(host, plain);
    EXPECT_EQ(host.liveBlocks, 0);
  }
}

// The long-text code's 74 literals of 13 bits, one past the root, lie two to a root slot: the
// literal table has no sub-table. Only that set codes its literals, and only it reads match heads.
TEST(BuiltInTables, LongestLiteralsAreFoldedTwoToARootSlot) {
  const BuiltInTables& longText = BuiltInTablesOf(TableSet::LongText);
  const PackedTable& literal = longText.literal;
  ASSERT_EQ(literal.used, 1u << kFastLiteralBits);
  uint32_t pairs = 0;
  for (uint32_t slot = 0; slot < literal.used; ++slot) {
    EXPECT_EQ(literal.slots[slot] & kFastLink, 0u) << slot;
    if ((literal.slots[slot] & kFastTwoLiterals) == 0) continue;
    ++pairs;
    EXPECT_EQ(literal.slots[slot] & 0xFF, kFastLiteralBits + 1) << slot;
  }
  EXPECT_EQ(pairs, 74u / 2);
  for (TableSet set : kAllSets) {
    EXPECT_EQ(BuiltInTablesOf(set).pair.used, 1u << PairBits(set == TableSet::LongText));
  }
  for (TableSet set : {TableSet::ShortText, TableSet::Binary}) {
    EXPECT_EQ(BuiltInTablesOf(set).literal.slots, nullptr);
  }
}

// Every index of the match-head table of each set, decoded through the plain distance and
// length tables: a slot holds the pair those find, or says it is not there exactly when they need
// more bits than the index holds or the length has extra bits; then it holds the distance code
// alone, or, where the length code fits but extra bits follow, the pair and the mark of them.
TEST(BuiltInTables, MatchHeadTableHoldsThePairsOfThePlainTables) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    MemoryHost host;
    TableSetTables plain;
    ASSERT_EQ(BuildTableSet(host, set, plain), BuildResult::Complete);
    const uint32_t* pairs = BuiltInTablesOf(set).pair.slots;
    const uint32_t lowBits = CodesOf(set).distanceLowBits;
    const uint32_t pairBits = PairBits(set == TableSet::LongText);
    uint32_t held = 0;
    for (uint32_t index = 0; index < 1u << pairBits; ++index) {
      // The bits past the index as ones and as zeros: a pair does not depend on them.
      for (uint32_t beyond : {0u, 0xFFFFu}) {
        const uint32_t bits = index | beyond << pairBits;
        const PlainSymbol distance = PlainDecode(plain.tables[2], plain.widths[2], bits);
        const PlainSymbol length =
            PlainDecode(plain.tables[1], plain.widths[1], bits >> distance.bits);
        const bool fits = distance.bits + length.bits <= pairBits;
        const bool here = fits && length.entry->op == 0;
        const uint32_t slot = pairs[index];
        ASSERT_EQ((slot & kPairElsewhere) == 0, here) << index;
        // A length code with extra bits that fits is taken by the slot all the same.
        ASSERT_EQ((slot & kPairExtra) != 0, fits && !here) << index;
        EXPECT_EQ(slot >> 16, distance.entry->value) << index;
        if (!fits) {
          EXPECT_EQ(slot & 0xFF, 1 + lowBits + distance.bits) << index;
          continue;
        }
        held += here ? 1 : 0;
        EXPECT_EQ(slot & 0x3F, 1 + lowBits + distance.bits + length.bits) << index;
        EXPECT_EQ((slot >> 8) & 0x7F, length.entry->value) << index;
      }
    }
    EXPECT_GT(held, 1u << pairBits);  // most slots, counted twice
    FreeTableSet(host, plain);
  }
}

// An entry takes a block for each table, literal, length, distance and match-head in that order
// (the first and the last only where literals are coded: else the match-head table lies in the
// length table's block, past the length table), holding copies of the tables; a heap that
// refuses any of them gets every block back.
TEST(BuiltInTables, AnEntryTakesABlockForEachTableAndGivesAllBack) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    const bool coded = set == TableSet::LongText;
    const long blocks = coded ? 4 : 2;
    const BuiltInTables& builtIn = BuiltInTablesOf(set);
    for (long granted = 0; granted <= blocks; ++granted) {
      SCOPED_TRACE(granted);
      MemoryHost host;
      host.allocationsUntilRefusal = granted;
      FastTables tables;
      const bool taken = TakeFastTableSet(host, set, tables);
      ASSERT_EQ(taken, granted == blocks);
      if (!taken) {
        EXPECT_EQ(host.liveBlocks, 0);
        continue;
      }
      EXPECT_EQ(host.liveBlocks, blocks);
      EXPECT_EQ(tables.literal != nullptr, coded);
      if (!coded) {
        EXPECT_EQ(tables.pair, tables.length + kRawPairOffset);
        EXPECT_LE(builtIn.length.used, kRawPairOffset);
      }
      EXPECT_TRUE(std::equal(builtIn.length.slots, builtIn.length.slots + builtIn.length.used,
                             tables.length));
      EXPECT_TRUE(std::equal(builtIn.distance.slots, builtIn.distance.slots + builtIn.distance.used,
                             tables.distance));
      EXPECT_TRUE(
          std::equal(builtIn.pair.slots, builtIn.pair.slots + builtIn.pair.used, tables.pair));
      if (coded) {
        EXPECT_TRUE(std::equal(builtIn.literal.slots, builtIn.literal.slots + builtIn.literal.used,
                               tables.literal));
      }
      FreeFastTableSet(host, tables);
      EXPECT_EQ(host.liveBlocks, 0);
    }
  }
}

}  // namespace
}  // namespace morvex
