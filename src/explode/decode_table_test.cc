// Tests of the table builder: the shapes of the built-in tables, small codes slot by slot, the
// four results, and that every block goes back to the heap.
#include "explode/decode_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "explode/code_tables.h"

namespace morvex {
namespace {

// A table tree as the links describe it, with the chain checked against it.
struct Shape {
  long blocks = 0;   // tables reached through links, the root included
  long entries = 0;  // their entries, one chain entry per table included
  std::vector<std::vector<uint32_t>> widthsByLevel;  // sub-table widths met on each level
  long invalidEntries = 0;
  long chainBlocks = 0;  // tables reached along the chain
};

void WalkTable(const DecodeEntry* table, uint32_t bits, size_t level, Shape& shape) {
  if (shape.widthsByLevel.size() <= level) shape.widthsByLevel.resize(level + 1);
  shape.widthsByLevel[level].push_back(bits);
  ++shape.blocks;
  shape.entries += (1L << bits) + 1;
  for (uint32_t index = 0; index < (1u << bits); ++index) {
    const DecodeEntry& entry = table[index];
    if (entry.op == kInvalidOp) {
      ++shape.invalidEntries;
    } else if (entry.op > kLiteralOp) {
      ASSERT_LE(entry.op, 32);
      WalkTable(entry.subtable, entry.op - kLiteralOp, level + 1, shape);
    } else {
      ASSERT_LE(entry.op, kLiteralOp);
    }
  }
}

Shape ShapeOf(const DecodeTable table, uint32_t lookupBits) {
  Shape shape;
  WalkTable(table, lookupBits, 0, shape);
  for (const DecodeEntry* t = table; t != nullptr; t = (t - 1)->subtable) ++shape.chainBlocks;
  return shape;
}

// Follows a code through the tables as the decoder does, bits in stream order from bit 0 of
// `code`. Returns the final entry and the bits it took.
const DecodeEntry& Lookup(const DecodeEntry* table, uint32_t lookupBits, uint32_t code,
                          uint32_t& consumed) {
  consumed = 0;
  const DecodeEntry* entry = &table[code & ((1u << lookupBits) - 1)];
  while (entry->op > kLiteralOp && entry->op != kInvalidOp) {
    consumed += entry->bits;
    const uint32_t bits = entry->op - kLiteralOp;
    entry = &entry->subtable[(code >> consumed) & ((1u << bits) - 1)];
  }
  consumed += entry->bits;
  return *entry;
}

// The canonical code of each symbol, first stream bit in bit 0, worked out independently of the
// builder: hand out codes shortest first, by symbol within a length.
std::vector<uint32_t> StreamCodes(const std::vector<uint8_t>& lengths) {
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != length) continue;
      uint32_t reversed = 0;
      for (uint32_t bit = 0; bit < length; ++bit)
        reversed |= ((code >> bit) & 1) << (length - 1 - bit);
      codes[symbol] = reversed;
      ++code;
    }
    code <<= 1;
  }
  return codes;
}

struct Built {
  int result = -1;
  DecodeTable table = nullptr;
  uint32_t lookupBits = 0;
};

Built Build(Platform& platform, const std::vector<uint8_t>& lengths, uint32_t simpleCount,
            uint32_t lookupBits, const uint16_t* baseValues = nullptr,
            const uint16_t* extraBits = nullptr) {
  Built built;
  built.lookupBits = lookupBits;
  built.result =
      BuildDecodeTable(platform, lengths.data(), static_cast<uint32_t>(lengths.size()), simpleCount,
                       baseValues, extraBits, built.table, built.lookupBits);
  return built;
}

std::vector<uint8_t> Expanded(const uint8_t* description, uint32_t symbolCount) {
  std::vector<uint8_t> lengths(symbolCount, 0);
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), symbolCount, description), 0);
  return lengths;
}

TEST(BuildDecodeTable, BuiltInCodesHaveTheirKnownShapes) {
  struct Case {
    const char* what;
    const uint8_t* description;
    uint32_t symbolCount;
    uint32_t lookupBits;
    long blocks;
    long entries;
    std::vector<std::vector<uint32_t>> widthsByLevel;  // sorted within each level
  };
  const Case cases[] = {
      {"text literals", kTextLiteralTree, 256, 9, 22, 718, {{9}, {1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3,
                                                                  3, 3, 3, 3, 3, 4, 4, 4, 4, 4}}},
      {"text lengths", kTextLengthTree, 64, 7, 7, 231, {{7}, {1, 1, 2, 3, 4, 6}}},
      {"short text lengths", kShortTextLengthTree, 64, 7, 7, 231, {{7}, {1, 1, 2, 3, 4, 6}}},
      {"text distances", kTextDistanceTree, 64, 7, 9, 153, {{7}, {1, 1, 1, 1, 1, 1, 1, 1}}},
      {"short text distances",
       kShortTextDistanceTree,
       64,
       7,
       9,
       153,
       {{7}, {1, 1, 1, 1, 1, 1, 1, 1}}},
      {"binary distances", kBinaryDistanceTree, 64, 7, 9, 153, {{7}, {1, 1, 1, 1, 1, 1, 1, 1}}},
      {"binary lengths", kBinaryLengthTree, 64, 7, 9, 289, {{7}, {1, 2, 3, 7}, {1, 1, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Platform platform;
    const std::vector<uint8_t> lengths = Expanded(c.description, c.symbolCount);
    const bool literal = c.symbolCount == 256;
    Built built =
        Build(platform, lengths, literal ? 256 : 0, c.lookupBits,
              literal ? nullptr : kLengthBase2.data(), literal ? nullptr : kExtraBitsTable.data());
    ASSERT_EQ(built.result, 0);
    EXPECT_EQ(built.lookupBits, c.lookupBits);
    Shape shape = ShapeOf(built.table, built.lookupBits);
    for (auto& widths : shape.widthsByLevel) std::sort(widths.begin(), widths.end());
    EXPECT_EQ(shape.blocks, c.blocks);
    EXPECT_EQ(shape.chainBlocks, c.blocks);
    EXPECT_EQ(platform.liveBlocks, c.blocks);
    EXPECT_EQ(shape.entries, c.entries);
    EXPECT_EQ(shape.widthsByLevel, c.widthsByLevel);
    EXPECT_EQ(shape.invalidEntries, 0);

    // Every symbol's canonical code leads to that symbol, using up exactly its length.
    const std::vector<uint32_t> codes = StreamCodes(lengths);
    for (uint32_t symbol = 0; symbol < c.symbolCount; ++symbol) {
      SCOPED_TRACE(symbol);
      uint32_t consumed = 0;
      const DecodeEntry& entry = Lookup(built.table, built.lookupBits, codes[symbol], consumed);
      EXPECT_EQ(consumed, lengths[symbol]);
      if (literal) {
        EXPECT_EQ(entry.op, kLiteralOp);
        EXPECT_EQ(entry.value, symbol);
      } else {
        EXPECT_EQ(entry.op, symbol == 63 ? 8 : 0);
        EXPECT_EQ(entry.value, 2 + symbol);
      }
      // The slots repeat over bits beyond the code's end.
      uint32_t padded = 0;
      const DecodeEntry& again = Lookup(built.table, built.lookupBits,
                                        codes[symbol] | (0xFFFFu << lengths[symbol]), padded);
      EXPECT_EQ(again.op, entry.op);
      EXPECT_EQ(again.value, entry.value);
      EXPECT_EQ(padded, consumed);
    }
    FreeDecodeTable(platform, built.table);
    EXPECT_EQ(platform.liveBlocks, 0);
  }
}

TEST(BuildDecodeTable, SmallCodeFillsTheRootSlotBySlot) {
  Platform platform;
  Built built = Build(platform, {2, 1, 3, 3}, 4, 3);
  ASSERT_EQ(built.result, 0);
  ASSERT_EQ(built.lookupBits, 3u);
  struct Slot {
    uint16_t value;
    uint8_t bits;
  };
  // Symbol 1 has code 0, symbol 0 code 10, symbol 2 code 110, symbol 3 code 111 (first stream
  // bit first), so the index, first bit in bit 0, repeats each code over the bits after it.
  const Slot expected[8] = {{1, 1}, {0, 2}, {1, 1}, {2, 3}, {1, 1}, {0, 2}, {1, 1}, {3, 3}};
  for (int index = 0; index < 8; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(built.table[index].op, kLiteralOp);
    EXPECT_EQ(built.table[index].value, expected[index].value);
    EXPECT_EQ(built.table[index].bits, expected[index].bits);
  }
  FreeDecodeTable(platform, built.table);

  Built wide = Build(platform, {2, 1, 3, 3}, 4, 9);
  EXPECT_EQ(wide.result, 0);
  EXPECT_EQ(wide.lookupBits, 3u);
  FreeDecodeTable(platform, wide.table);
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(BuildDecodeTable, RootWidthIsRaisedToTheShortestCode) {
  Platform platform;
  Built built = Build(platform, {2, 2, 2, 2}, 4, 1);
  EXPECT_EQ(built.result, 0);
  EXPECT_EQ(built.lookupBits, 2u);
  EXPECT_EQ(ShapeOf(built.table, built.lookupBits).blocks, 1);
  FreeDecodeTable(platform, built.table);
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(BuildDecodeTable, NoCodeAtAllBuildsNothing) {
  Platform platform;
  Built built = Build(platform, {0, 0, 0}, 3, 7);
  built.table = reinterpret_cast<DecodeEntry*>(&built);  // must be overwritten with none
  built.lookupBits = 7;
  built.result = BuildDecodeTable(platform, std::vector<uint8_t>{0, 0, 0}.data(), 3, 3, nullptr,
                                  nullptr, built.table, built.lookupBits);
  EXPECT_EQ(built.result, 0);
  EXPECT_EQ(built.table, nullptr);
  EXPECT_EQ(built.lookupBits, 0u);
  EXPECT_EQ(platform.liveBlocks, 0);
  FreeDecodeTable(platform, nullptr);  // does nothing
}

TEST(BuildDecodeTable, OverSubscribedLengthsAllocateNothing) {
  Platform platform;
  DecodeEntry marker{};
  DecodeTable table = &marker;
  uint32_t lookupBits = 7;
  const std::vector<uint8_t> lengths = {1, 1, 1};
  EXPECT_EQ(BuildDecodeTable(platform, lengths.data(), 3, 3, nullptr, nullptr, table, lookupBits),
            2);
  EXPECT_EQ(table, &marker);  // not set
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(BuildDecodeTable, IncompleteCodeGetsInvalidSlots) {
  Platform platform;
  Built built = Build(platform, {2, 2, 2}, 3, 2);
  ASSERT_EQ(built.result, 1);
  ASSERT_EQ(built.lookupBits, 2u);
  // Codes 00, 01, 10 first-bit-first are indexes 0, 2, 1; code 11 (index 3) has no symbol.
  EXPECT_EQ(built.table[0].value, 0);
  EXPECT_EQ(built.table[2].value, 1);
  EXPECT_EQ(built.table[1].value, 2);
  EXPECT_EQ(built.table[3].op, kInvalidOp);
  EXPECT_EQ(built.table[3].bits, 2);
  FreeDecodeTable(platform, built.table);
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(BuildDecodeTable, SingleOneBitCodeCountsAsComplete) {
  Platform platform;
  Built built = Build(platform, {1, 0, 0}, 3, 7);
  ASSERT_EQ(built.result, 0);
  ASSERT_EQ(built.lookupBits, 1u);
  EXPECT_EQ(built.table[0].op, kLiteralOp);
  EXPECT_EQ(built.table[0].value, 0);
  EXPECT_EQ(built.table[0].bits, 1);
  EXPECT_EQ(built.table[1].op, kInvalidOp);
  Shape shape = ShapeOf(built.table, built.lookupBits);
  EXPECT_EQ(shape.blocks, 1);
  EXPECT_EQ(shape.entries, 3);
  FreeDecodeTable(platform, built.table);
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(BuildDecodeTable, LongCodesPassThroughFullWidthTablesOnEachLevel) {
  Platform platform;
  const std::vector<uint8_t> lengths = {1, 2, 5, 5, 5, 5, 5, 5, 5, 5};
  Built built = Build(platform, lengths, 10, 2);
  ASSERT_EQ(built.result, 0);
  ASSERT_EQ(built.lookupBits, 2u);
  Shape shape = ShapeOf(built.table, built.lookupBits);
  EXPECT_EQ(shape.widthsByLevel, (std::vector<std::vector<uint32_t>>{{2}, {2}, {1, 1, 1, 1}}));
  EXPECT_EQ(shape.invalidEntries, 0);
  EXPECT_EQ(shape.chainBlocks, 6);
  EXPECT_EQ(platform.liveBlocks, 6);
  // The one sub-table of the root hangs below index 3 (codes starting 11).
  EXPECT_EQ(built.table[3].op, kLiteralOp + 2);
  EXPECT_EQ(built.table[3].bits, 2);
  const std::vector<uint32_t> codes = StreamCodes(lengths);
  for (uint32_t symbol = 0; symbol < 10; ++symbol) {
    SCOPED_TRACE(symbol);
    uint32_t consumed = 0;
    const DecodeEntry& entry = Lookup(built.table, built.lookupBits, codes[symbol], consumed);
    EXPECT_EQ(entry.op, kLiteralOp);
    EXPECT_EQ(entry.value, symbol);
    EXPECT_EQ(consumed, lengths[symbol]);
  }
  FreeDecodeTable(platform, built.table);
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(BuildDecodeTable, RefusedBlockReleasesEverythingAndReturns3) {
  // The text literal tables take 22 blocks: refuse the root, the second, ..., the last.
  const std::vector<uint8_t> lengths = Expanded(kTextLiteralTree, 256);
  for (long granted = 0; granted < 22; ++granted) {
    SCOPED_TRACE(granted);
    Platform platform;
    platform.allocationsUntilRefusal = granted;
    Built built = Build(platform, lengths, 256, 9);
    EXPECT_EQ(built.result, 3);
    EXPECT_EQ(platform.liveBlocks, 0);
    EXPECT_EQ(platform.allocationsUntilRefusal, 0);
  }
  Platform platform;
  platform.allocationsUntilRefusal = 22;
  Built built = Build(platform, lengths, 256, 9);
  EXPECT_EQ(built.result, 0);
  FreeDecodeTable(platform, built.table);
  EXPECT_EQ(platform.liveBlocks, 0);
}

}  // namespace
}  // namespace morvex
