// Tests of the packed-table builder against its first form (reference_fast_table.h), slot for
// slot: the built-in codes as the decoder builds them and at other widths, random complete
// codes, and lengths that make no complete code or tables that do not fit.
#include "explode/fast_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "explode/code_tables.h"
#include "explode/explode.h"
#include "explode/reference_fast_table.h"

namespace morvex {
namespace {

constexpr uint32_t kUntouched = 0xA5A5A5A5;

struct Build {
  bool built;
  std::vector<uint32_t> slots;
};

// Builds with one builder into `capacity` slots and a few beyond, all marked untouched first.
template <typename Builder>
Build BuildWith(Builder builder, uint32_t capacity) {
  Build result{false, std::vector<uint32_t>(capacity + 16, kUntouched)};
  result.built = builder(result.slots.data());
  return result;
}

// Builds the code of `lengths` with both builders; both must give the same result and, when
// built, the same slots, the untouched ones included.
void ExpectSameSlots(const std::vector<uint8_t>& lengths, const uint16_t* baseValues,
                     const uint16_t* extraBits, uint32_t rootBits, uint32_t lookupBits,
                     uint32_t capacity) {
  const uint32_t symbolCount = static_cast<uint32_t>(lengths.size());
  const Build fast = BuildWith(
      [&](uint32_t* slots) {
        return BuildFastTable(lengths.data(), symbolCount, baseValues, extraBits, rootBits,
                              lookupBits, slots, capacity);
      },
      capacity);
  const Build plain = BuildWith(
      [&](uint32_t* slots) {
        return PlainBuildFastTable(lengths.data(), symbolCount, baseValues, extraBits, rootBits,
                                   lookupBits, slots, capacity);
      },
      capacity);
  ASSERT_EQ(fast.built, plain.built);
  if (!fast.built) return;
  for (size_t slot = 0; slot < fast.slots.size(); ++slot) {
    ASSERT_EQ(fast.slots[slot], plain.slots[slot]) << "slot " << slot;
  }
}

struct BuiltInCode {
  const char* what;
  const uint8_t* lengths;
  uint32_t symbolCount;
  const uint16_t* baseValues;
  uint32_t rootBits;
  uint32_t lookupBits;
  uint32_t capacity;
};

const BuiltInCode kBuiltInCodes[] = {
    {"text literals", kTextLiteralLengths.data(), kLiteralSymbols, nullptr, kFastLiteralBits,
     kLiteralLookupBits, kFastLiteralSlots},
    {"text lengths", kTextLengthLengths.data(), kLengthSymbols, kLengthBase3.data(),
     kFastLengthBits, kLengthLookupBits, kFastLengthSlots},
    {"text distances", kTextDistanceLengths.data(), kDistanceSymbols, kDistanceBase128.data(),
     kFastDistanceBits, kDistanceLookupBits, kFastDistanceSlots},
    {"short text lengths", kShortTextLengthLengths.data(), kLengthSymbols, kLengthBase2.data(),
     kFastRawLengthBits, kLengthLookupBits, kFastLengthSlots},
    {"short text distances", kShortTextDistanceLengths.data(), kDistanceSymbols,
     kDistanceBase64.data(), kFastDistanceBits, kDistanceLookupBits, kFastDistanceSlots},
    {"binary lengths", kBinaryLengthLengths.data(), kLengthSymbols, kLengthBase2.data(),
     kFastRawLengthBits, kLengthLookupBits, kFastLengthSlots},
    {"binary distances", kBinaryDistanceLengths.data(), kDistanceSymbols, kDistanceBase64.data(),
     kFastDistanceBits, kDistanceLookupBits, kFastDistanceSlots},
};

TEST(BuildFastTable, BuiltInCodesMatchTheFirstForm) {
  for (const BuiltInCode& code : kBuiltInCodes) {
    SCOPED_TRACE(code.what);
    const std::vector<uint8_t> lengths(code.lengths, code.lengths + code.symbolCount);
    const uint16_t* extraBits = code.baseValues == nullptr ? nullptr : kExtraBitsTable.data();
    ExpectSameSlots(lengths, code.baseValues, extraBits, code.rootBits, code.lookupBits,
                    code.capacity);
    // Other widths give other shapes from the same lengths: roots narrower than the lookup,
    // sub-tables of every size, and room that runs out at once or part of the way.
    for (uint32_t rootBits = 0; rootBits <= 17; ++rootBits) {
      for (uint32_t lookupBits = 0; lookupBits <= 17; ++lookupBits) {
        SCOPED_TRACE(::testing::Message() << "root " << rootBits << " lookup " << lookupBits);
        const uint32_t rootSize = rootBits <= 16 ? 1u << rootBits : 0;
        for (uint32_t capacity : {rootSize + 4096, rootSize + 9, rootSize, rootSize / 2 + 1}) {
          ExpectSameSlots(lengths, code.baseValues, extraBits, rootBits, lookupBits, capacity);
        }
      }
    }
  }
}

// The tables the decoder builds for each set, from the codes it orders at compile time.
TEST(BuildFastTable, TableSetsMatchTheFirstForm) {
  for (TableSet set : {TableSet::LongText, TableSet::ShortText, TableSet::Binary}) {
    SCOPED_TRACE(static_cast<int>(set));
    const TableSetCodes codes = CodesOf(set);
    std::vector<uint32_t> literal(kFastLiteralSlots, kUntouched);
    std::vector<uint32_t> length(kFastLengthSlots, kUntouched);
    std::vector<uint32_t> distance(kFastDistanceSlots, kUntouched);
    ASSERT_TRUE(BuildFastTableSet(set, {literal.data(), length.data(), distance.data()}));
    struct Kind {
      const uint8_t* lengths;
      uint32_t symbolCount;
      const uint16_t* baseValues;
      const uint16_t* extraBits;
      uint32_t rootBits;
      uint32_t lookupBits;
      const std::vector<uint32_t>& built;
    };
    std::vector<Kind> kinds = {
        {codes.lengthLengths, kLengthSymbols, codes.lengthBase, kExtraBitsTable.data(),
         FastLengthBits(codes.literalLengths != nullptr), kLengthLookupBits, length},
        {codes.distanceLengths, kDistanceSymbols, codes.distanceBase, kExtraBitsTable.data(),
         kFastDistanceBits, kDistanceLookupBits, distance}};
    if (codes.literalLengths != nullptr) {
      kinds.push_back({codes.literalLengths, kLiteralSymbols, nullptr, nullptr, kFastLiteralBits,
                       kLiteralLookupBits, literal});
    } else {
      EXPECT_EQ(std::count(literal.begin(), literal.end(), kUntouched),
                static_cast<long>(literal.size()));
    }
    for (const Kind& kind : kinds) {
      std::vector<uint32_t> plain(kind.built.size(), kUntouched);
      ASSERT_TRUE(PlainBuildFastTable(kind.lengths, kind.symbolCount, kind.baseValues,
                                      kind.extraBits, kind.rootBits, kind.lookupBits, plain.data(),
                                      static_cast<uint32_t>(plain.size())));
      if (&kind.built != &literal) {
        EXPECT_EQ(kind.built, plain);
        continue;
      }
      // The literal table comes with its longest codes folded into the root, and no sub-tables.
      static constexpr FastCode kLiteralCode =
          OrderFastCode(kTextLiteralLengths.data(), kLiteralSymbols, FastSymbolNumbers{});
      FoldOneBitSubTables(kLiteralCode, kind.rootBits, plain.data());
      const long rootSize = 1l << kind.rootBits;
      EXPECT_TRUE(std::equal(literal.begin(), literal.begin() + rootSize, plain.begin()));
      EXPECT_EQ(std::count(literal.begin() + rootSize, literal.end(), kUntouched),
                static_cast<long>(literal.size()) - rootSize);
    }
  }
}

// Lengths of a random complete code of `codes` symbols (2 or more), no code longer than 16 bits:
// leaves of a random binary tree, split one at a time, half of the time the leaf split last so
// that long codes come up too; in random symbol order.
std::vector<uint8_t> RandomCompleteLengths(std::mt19937& random, uint32_t codes) {
  std::vector<uint8_t> leaves = {1, 1};
  while (leaves.size() < codes) {
    const size_t at = random() % 2 == 0 ? leaves.size() - 1 : random() % leaves.size();
    if (leaves[at] == 16) continue;
    ++leaves[at];
    leaves.push_back(leaves[at]);
  }
  std::shuffle(leaves.begin(), leaves.end(), random);
  return leaves;
}

TEST(BuildFastTable, RandomCodesMatchTheFirstForm) {
  std::mt19937 random(20261222);
  std::vector<uint16_t> baseValues(kFastMostSymbols);
  std::vector<uint16_t> extraBits(kFastMostSymbols);
  for (uint32_t i = 0; i < kFastMostSymbols; ++i) {
    baseValues[i] = static_cast<uint16_t>(1000 + 7 * i);
    extraBits[i] = static_cast<uint16_t>(i % 16);
  }
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> lengths = RandomCompleteLengths(random, 2 + random() % 287);
    switch (round % 6) {
      case 0:  // no complete code: one length made shorter or longer, or out of range
        lengths[random() % lengths.size()] = static_cast<uint8_t>(random() % 18);
        break;
      case 1:  // one symbol more with a code of its own, or one without
        lengths.push_back(static_cast<uint8_t>(random() % 17));
        break;
      default:
        break;
    }
    const uint32_t rootBits = 1 + random() % 16;
    const uint32_t lookupBits = random() % 17;
    const uint32_t capacity = (1u << rootBits) + random() % 3000;
    const uint32_t tables = random() % 4;
    ExpectSameSlots(lengths, (tables & 1) != 0 ? baseValues.data() : nullptr,
                    (tables & 2) != 0 ? extraBits.data() : nullptr, rootBits, lookupBits, capacity);
  }
}

}  // namespace
}  // namespace morvex
