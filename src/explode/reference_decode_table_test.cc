// Tests of the table builder: the shapes of the built-in tables, small codes slot by slot, the
// four results, random codes against their canonical codes, and that every block goes back to
// the heap.
#include "explode/reference_decode_table.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <string>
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
  BuildResult result = BuildResult::NoMemory;  // until built
  DecodeTable table = nullptr;
  uint32_t lookupBits = 0;
};

Built Build(Host& host, const std::vector<uint8_t>& lengths, uint32_t simpleCount,
            uint32_t lookupBits, const uint16_t* baseValues = nullptr,
            const uint16_t* extraBits = nullptr) {
  Built built;
  built.lookupBits = lookupBits;
  built.result =
      BuildDecodeTable(host, lengths.data(), static_cast<uint32_t>(lengths.size()), simpleCount,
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
    MemoryHost host;
    const std::vector<uint8_t> lengths = Expanded(c.description, c.symbolCount);
    const bool literal = c.symbolCount == 256;
    Built built =
        Build(host, lengths, literal ? 256 : 0, c.lookupBits,
              literal ? nullptr : kLengthBase2.data(), literal ? nullptr : kExtraBitsTable.data());
    ASSERT_EQ(built.result, BuildResult::Complete);
    EXPECT_EQ(built.lookupBits, c.lookupBits);
    Shape shape = ShapeOf(built.table, built.lookupBits);
    for (auto& widths : shape.widthsByLevel) std::sort(widths.begin(), widths.end());
    EXPECT_EQ(shape.blocks, c.blocks);
    EXPECT_EQ(shape.chainBlocks, c.blocks);
    EXPECT_EQ(host.liveBlocks, c.blocks);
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
    FreeDecodeTable(host, built.table);
    EXPECT_EQ(host.liveBlocks, 0);
  }
}

TEST(BuildDecodeTable, SmallCodeFillsTheRootSlotBySlot) {
  MemoryHost host;
  Built built = Build(host, {2, 1, 3, 3}, 4, 3);
  ASSERT_EQ(built.result, BuildResult::Complete);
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
  FreeDecodeTable(host, built.table);

  Built wide = Build(host, {2, 1, 3, 3}, 4, 9);
  EXPECT_EQ(wide.result, BuildResult::Complete);
  EXPECT_EQ(wide.lookupBits, 3u);
  FreeDecodeTable(host, wide.table);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(BuildDecodeTable, RootWidthIsRaisedToTheShortestCode) {
  MemoryHost host;
  Built built = Build(host, {2, 2, 2, 2}, 4, 1);
  EXPECT_EQ(built.result, BuildResult::Complete);
  EXPECT_EQ(built.lookupBits, 2u);
  EXPECT_EQ(ShapeOf(built.table, built.lookupBits).blocks, 1);
  FreeDecodeTable(host, built.table);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(BuildDecodeTable, NoCodeAtAllBuildsNothing) {
  MemoryHost host;
  Built built = Build(host, {0, 0, 0}, 3, 7);
  built.table = reinterpret_cast<DecodeEntry*>(&built);  // must be overwritten with none
  built.lookupBits = 7;
  built.result = BuildDecodeTable(host, std::vector<uint8_t>{0, 0, 0}.data(), 3, 3, nullptr,
                                  nullptr, built.table, built.lookupBits);
  EXPECT_EQ(built.result, BuildResult::Complete);
  EXPECT_EQ(built.table, nullptr);
  EXPECT_EQ(built.lookupBits, 0u);
  EXPECT_EQ(host.liveBlocks, 0);
  FreeDecodeTable(host, nullptr);  // does nothing
}

TEST(BuildDecodeTable, OverSubscribedLengthsAllocateNothing) {
  MemoryHost host;
  DecodeEntry marker{};
  DecodeTable table = &marker;
  uint32_t lookupBits = 7;
  const std::vector<uint8_t> lengths = {1, 1, 1};
  EXPECT_EQ(BuildDecodeTable(host, lengths.data(), 3, 3, nullptr, nullptr, table, lookupBits),
            BuildResult::OverSubscribed);
  EXPECT_EQ(table, &marker);  // not set
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(BuildDecodeTable, IncompleteCodeGetsInvalidSlots) {
  MemoryHost host;
  Built built = Build(host, {2, 2, 2}, 3, 2);
  ASSERT_EQ(built.result, BuildResult::Incomplete);
  ASSERT_EQ(built.lookupBits, 2u);
  // Codes 00, 01, 10 first-bit-first are indexes 0, 2, 1; code 11 (index 3) has no symbol.
  EXPECT_EQ(built.table[0].value, 0);
  EXPECT_EQ(built.table[2].value, 1);
  EXPECT_EQ(built.table[1].value, 2);
  EXPECT_EQ(built.table[3].op, kInvalidOp);
  EXPECT_EQ(built.table[3].bits, 2);
  FreeDecodeTable(host, built.table);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(BuildDecodeTable, SingleOneBitCodeCountsAsComplete) {
  MemoryHost host;
  Built built = Build(host, {1, 0, 0}, 3, 7);
  ASSERT_EQ(built.result, BuildResult::Complete);
  ASSERT_EQ(built.lookupBits, 1u);
  EXPECT_EQ(built.table[0].op, kLiteralOp);
  EXPECT_EQ(built.table[0].value, 0);
  EXPECT_EQ(built.table[0].bits, 1);
  EXPECT_EQ(built.table[1].op, kInvalidOp);
  Shape shape = ShapeOf(built.table, built.lookupBits);
  EXPECT_EQ(shape.blocks, 1);
  EXPECT_EQ(shape.entries, 3);
  FreeDecodeTable(host, built.table);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(BuildDecodeTable, LongCodesPassThroughFullWidthTablesOnEachLevel) {
  MemoryHost host;
  const std::vector<uint8_t> lengths = {1, 2, 5, 5, 5, 5, 5, 5, 5, 5};
  Built built = Build(host, lengths, 10, 2);
  ASSERT_EQ(built.result, BuildResult::Complete);
  ASSERT_EQ(built.lookupBits, 2u);
  Shape shape = ShapeOf(built.table, built.lookupBits);
  EXPECT_EQ(shape.widthsByLevel, (std::vector<std::vector<uint32_t>>{{2}, {2}, {1, 1, 1, 1}}));
  EXPECT_EQ(shape.invalidEntries, 0);
  EXPECT_EQ(shape.chainBlocks, 6);
  EXPECT_EQ(host.liveBlocks, 6);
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
  FreeDecodeTable(host, built.table);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(BuildDecodeTable, RefusedBlockReleasesEverythingAndReturns3) {
  // The text literal tables take 22 blocks: refuse the root, the second, ..., the last.
  const std::vector<uint8_t> lengths = Expanded(kTextLiteralTree, 256);
  for (long granted = 0; granted < 22; ++granted) {
    SCOPED_TRACE(granted);
    MemoryHost host;
    host.allocationsUntilRefusal = granted;
    Built built = Build(host, lengths, 256, 9);
    EXPECT_EQ(built.result, BuildResult::NoMemory);
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_EQ(host.allocationsUntilRefusal, 0);
  }
  MemoryHost host;
  host.allocationsUntilRefusal = 22;
  Built built = Build(host, lengths, 256, 9);
  EXPECT_EQ(built.result, BuildResult::Complete);
  FreeDecodeTable(host, built.table);
  EXPECT_EQ(host.liveBlocks, 0);
}

// ---- The builder against the canonical codes ----

struct Code {
  std::vector<uint8_t> lengths;
  uint32_t simpleCount;
  uint32_t lookupBits;
  const uint16_t* baseValues;
  const uint16_t* extraBits;
};

// What the lengths of `code` say of themselves, worked out apart from the builder: over-subscribed
// when their codes take more than the code space, incomplete when less (but for a lone code of one
// bit), else complete.
BuildResult ExpectedResult(const std::vector<uint8_t>& lengths) {
  uint64_t space = 0;
  uint32_t codes = 0;
  uint32_t longest = 0;
  for (uint8_t length : lengths) {
    if (length == 0) continue;
    space += uint64_t{1} << (16 - length);
    ++codes;
    longest = std::max<uint32_t>(longest, length);
  }
  if (codes == 0 || space == uint64_t{1} << 16) return BuildResult::Complete;
  if (space > uint64_t{1} << 16) return BuildResult::OverSubscribed;
  return longest == 1 ? BuildResult::Complete : BuildResult::Incomplete;
}

// Builds `code` and checks the result, the width and that every symbol's canonical code leads to
// its own entry, using up exactly its length; then refuses a block (each in turn for codes of up
// to 40 tables, else the first few, one midway and the last) and checks that the builder gives
// everything back.
void ExpectSoundBuild(const Code& code) {
  const uint32_t symbolCount = static_cast<uint32_t>(code.lengths.size());
  MemoryHost host;
  DecodeEntry marker{};
  DecodeTable table = &marker;
  uint32_t lookupBits = code.lookupBits;
  // An exact-size copy, so that a read past the lengths shows under ASan.
  std::unique_ptr<uint8_t[]> lengths(new uint8_t[symbolCount]);
  std::copy(code.lengths.begin(), code.lengths.end(), lengths.get());
  const BuildResult result = BuildDecodeTable(host, lengths.get(), symbolCount, code.simpleCount,
                                              code.baseValues, code.extraBits, table, lookupBits);
  ASSERT_EQ(result, ExpectedResult(code.lengths));
  if (result == BuildResult::OverSubscribed) {
    EXPECT_EQ(table, &marker);
    EXPECT_EQ(host.liveBlocks, 0);
    return;
  }
  if (table == nullptr) {
    EXPECT_EQ(lookupBits, 0u);
    EXPECT_EQ(host.liveBlocks, 0);
    return;
  }
  const uint32_t shortest =
      *std::min_element(code.lengths.begin(), code.lengths.end(),
                        [](uint8_t a, uint8_t b) { return (a == 0 ? 99 : a) < (b == 0 ? 99 : b); });
  const uint32_t longest = *std::max_element(code.lengths.begin(), code.lengths.end());
  EXPECT_EQ(lookupBits, std::clamp(code.lookupBits, shortest, longest));
  const std::vector<uint32_t> codes = StreamCodes(code.lengths);
  for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
    if (code.lengths[symbol] == 0) continue;
    SCOPED_TRACE(symbol);
    for (uint32_t beyond : {0u, 0xFFFFu}) {
      uint32_t consumed = 0;
      const DecodeEntry& entry =
          Lookup(table, lookupBits, codes[symbol] | beyond << code.lengths[symbol], consumed);
      ASSERT_EQ(consumed, code.lengths[symbol]);
      if (symbol < code.simpleCount) {
        ASSERT_EQ(entry.op, kLiteralOp);
        ASSERT_EQ(entry.value, symbol);
      } else {
        ASSERT_EQ(entry.op, code.extraBits[symbol - code.simpleCount] & 0xFF);
        ASSERT_EQ(entry.value, code.baseValues[symbol - code.simpleCount]);
      }
    }
  }
  const long blocks = host.liveBlocks;
  FreeDecodeTable(host, table);
  EXPECT_EQ(host.liveBlocks, 0);

  std::vector<long> refusals;
  for (long granted = 0; granted < blocks; ++granted) {
    if (blocks <= 40 || granted < 3 || granted == blocks / 2 || granted == blocks - 1) {
      refusals.push_back(granted);
    }
  }
  for (long granted : refusals) {
    SCOPED_TRACE(granted);
    MemoryHost refusing;
    refusing.allocationsUntilRefusal = granted;
    uint32_t bits = code.lookupBits;
    DecodeTable refused = nullptr;
    EXPECT_EQ(BuildDecodeTable(refusing, lengths.get(), symbolCount, code.simpleCount,
                               code.baseValues, code.extraBits, refused, bits),
              BuildResult::NoMemory);
    EXPECT_EQ(refusing.liveBlocks, 0);
    EXPECT_EQ(refusing.allocationsUntilRefusal, 0);
  }
}

TEST(BuildDecodeTable, BuiltInCodesAtEveryRootWidthDecodeTheirCanonicalCodes) {
  struct Case {
    const char* what;
    const uint8_t* description;
    const uint16_t* baseValues;
    uint32_t lookupBits;
  };
  const Case cases[] = {
      {"text literals", kTextLiteralTree, nullptr, kLiteralLookupBits},
      {"text lengths", kTextLengthTree, kLengthBase3.data(), kLengthLookupBits},
      {"text distances", kTextDistanceTree, kDistanceBase128.data(), kDistanceLookupBits},
      {"short text lengths", kShortTextLengthTree, kLengthBase2.data(), kLengthLookupBits},
      {"short text distances", kShortTextDistanceTree, kDistanceBase64.data(), kDistanceLookupBits},
      {"binary lengths", kBinaryLengthTree, kLengthBase2.data(), kLengthLookupBits},
      {"binary distances", kBinaryDistanceTree, kDistanceBase64.data(), kDistanceLookupBits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool literal = c.baseValues == nullptr;
    Code code{Expanded(c.description, literal ? 256 : 64), literal ? 256u : 0u, c.lookupBits,
              c.baseValues, literal ? nullptr : kExtraBitsTable.data()};
    ExpectSoundBuild(code);
    // Other root widths give other shapes from the same lengths.
    for (uint32_t lookupBits = 1; lookupBits <= 16; ++lookupBits) {
      SCOPED_TRACE(lookupBits);
      code.lookupBits = lookupBits;
      ExpectSoundBuild(code);
    }
  }
}

TEST(BuildDecodeTable, SmallCodesDecodeTheirCanonicalCodes) {
  const std::vector<std::vector<uint8_t>> cases = {
      {2, 1, 3, 3}, {0, 0, 0}, {1, 1, 1},
      {2, 2, 2},    {1, 0, 0}, {1},
      {16},         {0, 16},   {1, 2, 5, 5, 5, 5, 5, 5, 5, 5},
      {16, 16},     {1, 16},   {3, 3, 3, 3, 3, 3, 3, 3, 3},
      {},
  };
  for (const std::vector<uint8_t>& lengths : cases) {
    for (uint32_t lookupBits : {1u, 2u, 3u, 9u}) {
      SCOPED_TRACE(::testing::PrintToString(lengths) + " width " + std::to_string(lookupBits));
      ExpectSoundBuild(
          {lengths, static_cast<uint32_t>(lengths.size()), lookupBits, nullptr, nullptr});
    }
  }
}

// Lengths of a random complete code of `codes` symbols (2 or more), no code longer than 16 bits:
// leaves of a random binary tree, split one at a time, half of the time the leaf split last so
// that long codes come up too.
std::vector<uint8_t> RandomCompleteLengths(std::mt19937& random, uint32_t codes) {
  std::vector<uint8_t> leaves = {1, 1};
  while (leaves.size() < codes) {
    const size_t at = random() % 2 == 0 ? leaves.size() - 1 : random() % leaves.size();
    if (leaves[at] == 16) continue;
    ++leaves[at];
    leaves.push_back(leaves[at]);
  }
  return leaves;
}

TEST(BuildDecodeTable, RandomCodesDecodeTheirCanonicalCodes) {
  std::mt19937 random(20240611);
  std::vector<uint16_t> baseValues(kMaxSymbolCount);
  std::vector<uint16_t> extraBits(kMaxSymbolCount);
  for (uint32_t i = 0; i < kMaxSymbolCount; ++i) {
    baseValues[i] = static_cast<uint16_t>(1000 + 7 * i);
    extraBits[i] = static_cast<uint16_t>(i % 16);
  }
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    const uint32_t symbolCount = 1 + random() % kMaxSymbolCount;
    const uint32_t codes = 2 + random() % 287 % symbolCount;  // may exceed symbolCount by one
    std::vector<uint8_t> lengths(symbolCount, 0);
    if (codes <= symbolCount) {
      const std::vector<uint8_t> leaves = RandomCompleteLengths(random, codes);
      // Spread the codes over random symbols: the others have none.
      std::vector<uint32_t> symbols(symbolCount);
      for (uint32_t i = 0; i < symbolCount; ++i) symbols[i] = i;
      std::shuffle(symbols.begin(), symbols.end(), random);
      for (uint32_t i = 0; i < codes; ++i) lengths[symbols[i]] = leaves[i];
    } else {
      lengths[random() % symbolCount] = 1;  // a lone code
    }
    switch (round % 4) {
      case 0:  // complete
        break;
      case 1:  // incomplete: some codes dropped
        for (uint32_t drop = 1 + random() % 4; drop > 0; --drop)
          lengths[random() % symbolCount] = 0;
        break;
      case 2:  // incomplete or over-subscribed: one code made shorter or longer
      {
        uint8_t& length = lengths[random() % symbolCount];
        if (length > 1 && random() % 2 == 0) {
          --length;
        } else if (length < 16) {
          ++length;
        }
        break;
      }
      case 3:  // any lengths at all
        for (uint8_t& length : lengths) length = static_cast<uint8_t>(random() % 17);
        break;
    }
    const uint32_t simpleCount = random() % 3 == 0 ? symbolCount : random() % (symbolCount + 1);
    const uint32_t lookupBits = random() % 17;
    ExpectSoundBuild({lengths, simpleCount, lookupBits, baseValues.data(), extraBits.data()});
  }
}

}  // namespace
}  // namespace morvex
