// Tests of the fast decoding loop against the plain one, which checks every step: on streams
// made from tokens, on garbage that runs past the packed data to the end of the input buffer,
// and with a window left over from an earlier entry.
#include "explode/explode_loop.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "explode/code_tables.h"
#include "explode/decode_table.h"
#include "explode/fast_table.h"
#include "explode/pair_table.h"
#include "explode/reference_explode_loop.h"
#include "implode/token_encoder.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

// The decode tables of one table set, freed when it goes.
class SetTables {
 public:
  SetTables(Host& host, TableSet set) : platform_(host), codes_(CodesOf(set)) {
    uint8_t lengths[kLiteralSymbols];
    if (codes_.literalTree != nullptr) {
      EXPECT_EQ(ExpandTreeDescription(lengths, kLiteralSymbols, codes_.literalTree), 0);
      EXPECT_EQ(BuildDecodeTable(host, lengths, kLiteralSymbols, kLiteralSymbols, nullptr, nullptr,
                                 tables_[0], widths_[0]),
                BuildResult::Complete);
    }
    EXPECT_EQ(ExpandTreeDescription(lengths, kLengthSymbols, codes_.lengthTree), 0);
    EXPECT_EQ(BuildDecodeTable(host, lengths, kLengthSymbols, 0, codes_.lengthBase,
                               kExtraBitsTable.data(), tables_[1], widths_[1]),
              BuildResult::Complete);
    EXPECT_EQ(ExpandTreeDescription(lengths, kDistanceSymbols, codes_.distanceTree), 0);
    EXPECT_EQ(BuildDecodeTable(host, lengths, kDistanceSymbols, 0, codes_.distanceBase,
                               kExtraBitsTable.data(), tables_[2], widths_[2]),
              BuildResult::Complete);
  }
  ~SetTables() {
    for (DecodeTable table : tables_) FreeDecodeTable(platform_, table);
  }
  SetTables(const SetTables&) = delete;
  SetTables& operator=(const SetTables&) = delete;

  ExplodeStreams Streams(const uint8_t* input, uint8_t* output, int32_t unpackedSize) const {
    return {input,      output,     unpackedSize, tables_[0], tables_[1],
            tables_[2], widths_[0], widths_[1],   widths_[2]};
  }
  bool coded() const { return codes_.literalTree != nullptr; }

 private:
  Host& platform_;
  TableSetCodes codes_;
  DecodeTable tables_[3] = {nullptr, nullptr, nullptr};
  uint32_t widths_[3] = {kLiteralLookupBits, kLengthLookupBits, kDistanceLookupBits};
};

// Runs both loops on copies of the same input, output and state; they must agree in every
// observable: result, output buffer, output count and input position.
// Returns the direct loop's step counts.
StepCounts ExpectLoopsAgree(TableSet set, const std::vector<uint8_t>& input, int32_t unpackedSize,
                            const ExplodeState& startState) {
  EXPECT_EQ(input.size(), kEntryBufferSize);
  if (input.size() != kEntryBufferSize) return {};
  MemoryHost host;
  const SetTables tables(host, set);
  struct Run {
    std::unique_ptr<uint8_t[]> input{new uint8_t[kEntryBufferSize]};
    std::unique_ptr<uint8_t[]> output{new uint8_t[kEntryBufferSize]};
    std::unique_ptr<ExplodeState> state = std::make_unique<ExplodeState>();
    DecodeResult result = DecodeResult::NoMemory;  // until the loop has run
  };
  Run fast;
  Run plain;
  Run direct;    // plain match copies
  Run shuffled;  // short distances through the byte shuffle, where the processor has one
  for (Run* run : {&fast, &plain, &direct, &shuffled}) {
    std::copy(input.begin(), input.end(), run->input.get());
    std::fill(run->output.get(), run->output.get() + kEntryBufferSize, uint8_t{0xA5});
    *run->state = startState;
  }
  const ExplodeStreams fastStreams =
      tables.Streams(fast.input.get(), fast.output.get(), unpackedSize);
  const ExplodeStreams plainStreams =
      tables.Streams(plain.input.get(), plain.output.get(), unpackedSize);
  const ExplodeStreams directStreams =
      tables.Streams(direct.input.get(), direct.output.get(), unpackedSize);
  const ExplodeStreams shuffledStreams =
      tables.Streams(shuffled.input.get(), shuffled.output.get(), unpackedSize);
  fast.result = tables.coded() ? ExplodeCodedLiterals(*fast.state, fastStreams)
                               : ExplodeRawLiterals(*fast.state, fastStreams);
  plain.result = tables.coded() ? PlainExplodeCodedLiterals(*plain.state, plainStreams)
                                : PlainExplodeRawLiterals(*plain.state, plainStreams);
  auto store = std::make_unique<FastTableStore>();
  EXPECT_TRUE(BuildFastTableSet(set, store->Tables()));
  direct.result = ExplodeBuiltIn(*direct.state, directStreams, store->Tables(), tables.coded(),
                                 CopyForm::Plain);
  std::vector<const Run*> directRuns = {&direct};
  if (ShuffleCopyAvailable()) {
    shuffled.result = ExplodeBuiltIn(*shuffled.state, shuffledStreams, store->Tables(),
                                     tables.coded(), CopyForm::Shuffle);
    directRuns.push_back(&shuffled);
  }
  EXPECT_EQ(fast.result, plain.result);
  for (const Run* run : directRuns) {
    EXPECT_EQ(run->result, plain.result);
    EXPECT_EQ(run->state->outputCount, plain.state->outputCount);
    EXPECT_EQ(run->state->inputPosition, plain.state->inputPosition);
    EXPECT_TRUE(
        std::equal(run->output.get(), run->output.get() + kEntryBufferSize, plain.output.get()));
  }
  if constexpr (kCountSteps) {
    // Different loops ran, over the same symbols: the fast ones took fast steps wherever the
    // entry leaves room for one, the plain one none.
    const StepCounts& plainSteps = plain.state->steps;
    EXPECT_EQ(plainSteps.fast + plainSteps.checked,
              startState.steps.fast + startState.steps.checked);
    std::vector<const Run*> fastRuns = directRuns;
    fastRuns.push_back(&fast);
    for (const Run* run : fastRuns) {
      const StepCounts& steps = run->state->steps;
      EXPECT_EQ(steps.plain, startState.steps.plain);
      EXPECT_EQ(steps.fast + steps.tail + steps.checked - startState.steps.fast -
                    startState.steps.tail - startState.steps.checked,
                plainSteps.plain - startState.steps.plain);
      if (unpackedSize >= 2000) {
        EXPECT_GT(steps.fast, startState.steps.fast);
      }
    }
  }
  EXPECT_EQ(fast.state->outputCount, plain.state->outputCount);
  EXPECT_EQ(fast.state->inputPosition, plain.state->inputPosition);
  EXPECT_TRUE(
      std::equal(fast.output.get(), fast.output.get() + kEntryBufferSize, plain.output.get()));
  return direct.state->steps;
}

constexpr TableSet kAllSets[] = {TableSet::LongText, TableSet::ShortText, TableSet::Binary};

std::vector<uint8_t> InputBuffer(const std::vector<uint8_t>& packed, uint8_t fill) {
  std::vector<uint8_t> input(kEntryBufferSize, fill);
  std::copy(packed.begin(),
            packed.begin() + static_cast<long>(std::min<size_t>(packed.size(), kEntryBufferSize)),
            input.begin());
  return input;
}

TEST(FastExplodeLoop, RunsOnTheBuiltInTables) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    MemoryHost host;
    const SetTables tables(host, set);
    EXPECT_TRUE(FastStepsFit(tables.Streams(nullptr, nullptr, 0), tables.coded()));
  }
}

TEST(FastExplodeLoop, ExplodeEntryTakesFastStepsInEveryTableSet) {
  if constexpr (!kCountSteps) GTEST_SKIP() << "this build does not count the decoder's steps";
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    const uint32_t size = set == TableSet::ShortText ? 5631 : 40000;
    std::vector<uint8_t> data = testing::SeededBytes(3, size, 40);
    if (set == TableSet::LongText) {
      // Words of a small vocabulary: short matches, many of them, as in text.
      const std::vector<uint8_t> letters = testing::SeededBytes(4, size, 26);
      for (uint32_t at = 0; at < size; ++at) {
        const uint32_t word = letters[at / 5 * 5] % 97;
        data[at] =
            at % 5 == 4 ? uint8_t{' '} : static_cast<uint8_t>('a' + (word * 7 + at % 5) % 26);
      }
    }
    auto state = std::make_unique<ExplodeState>();
    MemoryHost host;
    const testing::ExplodeRun run =
        testing::RunExplode(EncodeTokens(set, testing::GreedyTokens(set, data)),
                            testing::FlagsFor(set), size, host, state.get());
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_GT(state->steps.fast, 10 * state->steps.checked);
    EXPECT_EQ(state->steps.plain, 0u);
    // Many short matches: the long-text form takes the match-head table.
    if (set == TableSet::LongText) {
      EXPECT_GT(state->steps.paired, state->steps.fast / 2);
    } else {
      EXPECT_EQ(state->steps.paired, 0u);
    }
  }
}

TEST(FastExplodeLoop, ExplodeEntryLeavesTheMatchHeadTableWhereMatchesAreLong) {
  if constexpr (!kCountSteps) GTEST_SKIP() << "this build does not count the decoder's steps";
  // Runs of one byte: long matches, a few bits for each byte.
  std::vector<uint8_t> data;
  for (uint32_t run = 0; data.size() < 60000; ++run) {
    data.insert(data.end(), 200 + run % 50, static_cast<uint8_t>('a' + run % 26));
  }
  const uint32_t size = static_cast<uint32_t>(data.size());
  auto state = std::make_unique<ExplodeState>();
  MemoryHost host;
  const testing::ExplodeRun run = testing::RunExplode(
      EncodeTokens(TableSet::LongText, testing::GreedyTokens(TableSet::LongText, data)),
      testing::FlagsFor(TableSet::LongText), size, host, state.get());
  ASSERT_EQ(run.result, DecodeResult::Finished);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), run.output.begin()));
  EXPECT_GT(state->steps.fast, 10 * state->steps.checked);
  EXPECT_EQ(state->steps.paired, 0u);
}

// Where the codes one bit past the root cannot all fold (the root too narrow for them), the table
// is built with sub-tables and folded where it can be, as before.
TEST(FastTables, FoldedLiteralTableBuildsAsTheBuildAndFoldInTurn) {
  static constexpr FastCode kLiteralCode =
      OrderFastCode(kTextLiteralLengths.data(), kLiteralSymbols, FastSymbolNumbers{});
  for (uint32_t rootBits : {10u, 11u, 12u}) {
    SCOPED_TRACE(rootBits);
    auto folded = std::make_unique<FastTableStore>();
    auto inTurn = std::make_unique<FastTableStore>();
    ASSERT_TRUE(BuildFoldedLiteralTable(kLiteralCode, rootBits, kLiteralLookupBits, folded->literal,
                                        kFastLiteralSlots));
    ASSERT_TRUE(BuildFastTableOfCode(kLiteralCode, rootBits, kLiteralLookupBits, inTurn->literal,
                                     kFastLiteralSlots));
    FoldOneBitSubTables(kLiteralCode, rootBits, inTurn->literal);
    const uint32_t rootSize = 1u << rootBits;
    EXPECT_TRUE(std::equal(folded->literal, folded->literal + rootSize, inTurn->literal));
    // A table with sub-tables has them all.
    bool linked = false;
    for (uint32_t slot = 0; slot < rootSize; ++slot) {
      const uint32_t entry = folded->literal[slot];
      if ((entry & kFastLink) == 0) continue;
      linked = true;
      const uint32_t width = (entry >> 8) & 0x1F;
      ASSERT_TRUE(std::equal(folded->literal + (entry >> 16),
                             folded->literal + (entry >> 16) + (1u << width),
                             inTurn->literal + (entry >> 16)));
    }
    EXPECT_EQ(linked, rootBits < 12);
  }
  auto tooSmall = std::make_unique<FastTableStore>();
  EXPECT_FALSE(BuildFoldedLiteralTable(kLiteralCode, 12, kLiteralLookupBits, tooSmall->literal,
                                       (1u << 12) - 1));
}

// Every index of the match-head table, decoded through the packed distance and length tables
// that it is built from: a slot holds the pair those find, or says it is not there exactly when
// they need more bits than the index holds or the length has extra bits, and then holds the
// distance code alone.
TEST(FastTables, MatchHeadTableHoldsThePairsOfThePackedTables) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    auto store = std::make_unique<FastTableStore>();
    const FastTables fast = store->Tables();
    ASSERT_TRUE(BuildFastTableSet(set, fast));
    const uint32_t lowBits = CodesOf(set).distanceLowBits;
    const uint32_t lengthRootBits = FastLengthBits(set == TableSet::LongText);
    BuildPairTable(fast.distance, fast.length, lengthRootBits, lowBits, fast.pair);
    uint32_t pairs = 0;
    for (uint32_t index = 0; index < kPairSlots; ++index) {
      const uint32_t distanceEntry = fast.distance[index & ((1u << kFastDistanceBits) - 1)];
      const uint32_t distanceBits = distanceEntry & 0xFF;
      // The bits past the index as ones and as zeros: a pair does not depend on them.
      for (uint32_t beyond : {0u, 0xFFFFu}) {
        const uint32_t bits = (index | beyond << kPairBits) >> distanceBits;
        uint32_t lengthEntry = fast.length[bits & ((1u << lengthRootBits) - 1)];
        uint32_t lengthBits = 0;
        if ((lengthEntry & kFastLink) != 0) {
          lengthBits = lengthEntry & 0xFF;
          lengthEntry = fast.length[(lengthEntry >> 16) +
                                    ((bits >> lengthBits) & kMaskTable[(lengthEntry >> 8) & 0x1F])];
        }
        lengthBits += lengthEntry & 0xFF;
        const bool fits = distanceBits + lengthBits <= kPairBits && (lengthEntry & kFastExtra) == 0;
        const uint32_t slot = fast.pair[index];
        ASSERT_EQ((slot & kPairElsewhere) == 0, fits) << index;
        EXPECT_EQ(slot >> 16, distanceEntry >> 16) << index;
        if (!fits) {
          // The distance code alone.
          EXPECT_EQ(slot & 0xFF, 1 + lowBits + distanceBits) << index;
          continue;
        }
        ++pairs;
        EXPECT_EQ(slot & 0xFF, 1 + lowBits + distanceBits + lengthBits) << index;
        EXPECT_EQ((slot >> 8) & 0x7F, lengthEntry >> 16) << index;
      }
    }
    EXPECT_GT(pairs, kPairSlots);  // most slots, counted twice
  }
}

// Follows the stream bits `bits` (first in bit 0) through the built tables, as the plain loop
// reads them, and through the packed ones; both must find the same symbol with the same length,
// and the packed slot must know how far the built tables' lookup looks.
TEST(FastTables, EveryStreamPatternDecodesAsInTheBuiltTables) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    MemoryHost host;
    const SetTables tables(host, set);
    auto store = std::make_unique<FastTableStore>();
    const FastTables fast = store->Tables();
    ASSERT_TRUE(BuildFastTableSet(set, fast));
    const ExplodeStreams streams = tables.Streams(nullptr, nullptr, 0);
    struct Kind {
      const DecodeEntry* table;
      uint32_t lookupBits;
      const uint32_t* packed;
      uint32_t rootBits;
    };
    std::vector<Kind> kinds = {
        {streams.lengthTable, streams.lengthBits, fast.length, FastLengthBits(tables.coded())},
        {streams.distanceTable, streams.distanceBits, fast.distance, kFastDistanceBits}};
    if (tables.coded()) {
      kinds.push_back({streams.literalTable, streams.literalBits, fast.literal, kFastLiteralBits});
    }
    for (const Kind& kind : kinds) {
      // The literal table's longest codes are folded, two to a root slot.
      const bool literal = kind.packed == fast.literal;
      for (uint32_t bits = 0; bits < (1u << 16); ++bits) {
        uint32_t used = 0;
        uint32_t looked = kind.lookupBits;
        const DecodeEntry* entry = &kind.table[~bits & kMaskTable[kind.lookupBits]];
        while (entry->op > kLiteralOp) {
          ASSERT_NE(entry->op, kInvalidOp);
          used += entry->bits;
          looked = used + entry->op - kLiteralOp;
          entry = &entry->subtable[~(bits >> used) & kMaskTable[entry->op - kLiteralOp]];
        }
        used += entry->bits;
        uint32_t packed = kind.packed[bits & ((1u << kind.rootBits) - 1)];
        uint32_t packedUsed = 0;
        if ((packed & kFastLink) != 0) {
          packedUsed = packed & 0xFF;
          packed = kind.packed[(packed >> 16) +
                               ((bits >> packedUsed) & kMaskTable[(packed >> 8) & 0x1F])];
          ASSERT_EQ(packed & kFastLink, 0u);
        }
        packedUsed += packed & 0xFF;
        ASSERT_EQ(packedUsed, used) << bits;
        ASSERT_EQ((packed >> 8) & 0x1F, looked) << bits;
        if (literal) {
          ASSERT_EQ((PickLiteral<kFastLiteralBits>(packed, bits) >> 16) & 0xFF, entry->value)
              << bits;
          continue;
        }
        ASSERT_EQ(packed >> 16, entry->value) << bits;
        ASSERT_EQ((packed & kFastExtra) != 0, entry->op != 0 && entry->op != kLiteralOp) << bits;
      }
    }
  }
}

// The literal table as an entry uses it, its sub-tables of one bit folded into the root: every
// stream pattern still finds the built tables' literal, length and look-ahead, and the fold has
// taken every link away (the long-text code's longest literals are one bit past the root).
TEST(FastTables, FoldedLiteralSlotsDecodeAsTheBuiltTables) {
  MemoryHost host;
  const SetTables tables(host, TableSet::LongText);
  auto store = std::make_unique<FastTableStore>();
  const FastTables fast = store->Tables();
  ASSERT_TRUE(BuildFastTableSet(TableSet::LongText, fast));
  const uint32_t rootSize = 1u << kFastLiteralBits;
  static constexpr FastCode kLiteralCode =
      OrderFastCode(kTextLiteralLengths.data(), kLiteralSymbols, FastSymbolNumbers{});
  // The folds stored straight away are the folds of the built links.
  auto unfolded = std::make_unique<FastTableStore>();
  ASSERT_TRUE(BuildFastTableOfCode(kLiteralCode, kFastLiteralBits, kLiteralLookupBits,
                                   unfolded->literal, kFastLiteralSlots));
  uint32_t links = 0;
  for (uint32_t slot = 0; slot < rootSize; ++slot) {
    links += (unfolded->literal[slot] & kFastLink) != 0;
  }
  ASSERT_GT(links, 0u);
  FoldOneBitSubTables(kLiteralCode, kFastLiteralBits, unfolded->literal);
  EXPECT_TRUE(std::equal(fast.literal, fast.literal + rootSize, unfolded->literal));
  uint32_t pairs = 0;
  for (uint32_t slot = 0; slot < rootSize; ++slot) {
    EXPECT_EQ(fast.literal[slot] & kFastLink, 0u) << slot;
    pairs += (fast.literal[slot] & kFastTwoLiterals) != 0;
  }
  EXPECT_EQ(pairs, links);
  const ExplodeStreams streams = tables.Streams(nullptr, nullptr, 0);
  for (uint32_t bits = 0; bits < (1u << 16); ++bits) {
    uint32_t used = 0;
    uint32_t looked = streams.literalBits;
    const DecodeEntry* entry = &streams.literalTable[~bits & kMaskTable[streams.literalBits]];
    while (entry->op > kLiteralOp) {
      used += entry->bits;
      looked = used + entry->op - kLiteralOp;
      entry = &entry->subtable[~(bits >> used) & kMaskTable[entry->op - kLiteralOp]];
    }
    used += entry->bits;
    const uint32_t slot = fast.literal[bits & (rootSize - 1)];
    ASSERT_EQ(slot & 0xFF, used) << bits;
    ASSERT_EQ((slot >> 8) & 0x1F, looked) << bits;
    ASSERT_EQ((PickLiteral<kFastLiteralBits>(slot, bits) >> 16) & 0xFF, entry->value) << bits;
  }
}

TEST(FastExplodeLoop, FallsBackToThePlainLoopWhenLookAheadCouldPassTheNextStep) {
  // A 2-bit literal table beside a 7-bit length table with a 1-bit code: a length lookup looks
  // 6 bits past its code, a following literal only 3 bits past the flag's start.
  ExplodeStreams streams{nullptr, nullptr, 0, nullptr, nullptr, nullptr, 2, 7, 7};
  EXPECT_FALSE(FastStepsFit(streams, true));
  streams.literalBits = 9;
  EXPECT_TRUE(FastStepsFit(streams, true));
  streams.lengthBits = 8;  // wider than one refill is sure to cover
  EXPECT_FALSE(FastStepsFit(streams, true));
}

TEST(FastExplodeLoop, AgreesWithThePlainLoopOnPackedData) {
  auto state = std::make_unique<ExplodeState>();
  for (TableSet set : kAllSets) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(set) << " seed " << seed);
      const uint32_t size = set == TableSet::ShortText ? 5631 : 65280 - 700 * seed;
      std::vector<uint8_t> data = testing::SeededBytes(seed, size, 4 + 40 * seed);
      for (size_t at = 0; at + 900 < data.size(); at += 1300 + seed) {
        std::copy(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + 400,
                  data.begin() + static_cast<long>(at) + 7 * seed);
      }
      const std::vector<uint8_t> packed = EncodeTokens(set, testing::GreedyTokens(set, data));
      ExpectLoopsAgree(set, InputBuffer(packed, 0), static_cast<int32_t>(size), *state);
      // The same stream asked for more than it holds runs on into what follows it.
      ExpectLoopsAgree(set, InputBuffer(packed, 0x5A), 65280, *state);
    }
  }
}

TEST(FastExplodeLoop, AgreesWithThePlainLoopWithTheMatchHeadTable) {
  // Words of a small vocabulary, in entries long enough for the table, ending where the last
  // steps are checked ones, and asked for more than the stream holds; from seed 4 on, with bytes
  // of every value here and there, whose longest literal codes the table's own literal table
  // takes through sub-tables.
  auto state = std::make_unique<ExplodeState>();
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const std::vector<uint8_t> letters = testing::SeededBytes(seed, kEntryBufferSize, 250);
    const std::vector<uint8_t> bytes = testing::SeededBytes(seed + 10, kEntryBufferSize, 256);
    std::vector<uint8_t> data(kEntryBufferSize);
    for (uint32_t at = 0; at < kEntryBufferSize; ++at) {
      const uint32_t word = letters[at / 6 * 6];
      data[at] = at % 6 == 5 ? uint8_t{' '} : static_cast<uint8_t>('a' + (word * 11 + at % 6) % 26);
      if (seed >= 4 && at % 23 == 7) data[at] = bytes[at];
    }
    for (uint32_t size : {32768u, 50001u, 65280u}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " size " << size);
      const std::vector<uint8_t> entry(data.begin(), data.begin() + size);
      const std::vector<uint8_t> packed =
          EncodeTokens(TableSet::LongText, testing::GreedyTokens(TableSet::LongText, entry));
      for (uint8_t fill : {0x00, 0x5A}) {
        const StepCounts steps =
            ExpectLoopsAgree(TableSet::LongText, InputBuffer(packed, fill),
                             fill == 0 ? static_cast<int32_t>(size) : 65280, *state);
        if constexpr (kCountSteps) {
          EXPECT_GT(steps.paired, steps.fast / 2);
        }
      }
    }
  }
}

TEST(FastExplodeLoop, AgreesWithThePlainLoopOnEveryShortDistanceAndCopyLength) {
  // Every distance up to 70 with the lengths around each width that the match copies work in,
  // after literals that make the bytes before the write position differ.
  auto state = std::make_unique<ExplodeState>();
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    const uint32_t longest = MaxMatchLength(set);
    std::vector<Token> tokens;
    uint32_t size = 0;
    uint8_t literal = 1;
    for (uint16_t distance = 1; distance <= 70; ++distance) {
      for (uint32_t length :
           {3u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 63u, 64u, 65u, 100u, longest - 1, longest}) {
        for (uint32_t i = 0; i < 5; ++i) tokens.push_back(Token{0, 0, literal += 37});
        tokens.push_back(Token{distance, static_cast<uint16_t>(length), 0});
        size += 5 + length;
      }
    }
    if (set == TableSet::ShortText) size = std::min<uint32_t>(size, 5631);
    const std::vector<uint8_t> packed = EncodeTokens(set, tokens);
    ASSERT_LE(packed.size(), kEntryBufferSize);
    ExpectLoopsAgree(set, InputBuffer(packed, 0), static_cast<int32_t>(std::min(size, 65280u)),
                     *state);
  }
}

TEST(FastExplodeLoop, AgreesWithThePlainLoopOnEveryEndNearTheLastSteps) {
  // One stream of literals, short matches and runs of one byte, asked for every size up to past
  // the direct loop's margin and for sizes near the buffer's end: the last steps end where a
  // copy's overrun would pass the entry's end, where a match runs past it and where a literal
  // is the last step.
  auto state = std::make_unique<ExplodeState>();
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    std::vector<uint8_t> data = testing::SeededBytes(9, kEntryBufferSize, 30);
    for (uint32_t at = 500; at + 400 < kEntryBufferSize; at += 977) {
      std::fill(data.begin() + at, data.begin() + at + 40 + at % 300, data[at]);
      std::copy(data.begin() + at - 300, data.begin() + at - 260, data.begin() + at + 350);
    }
    const std::vector<uint8_t> input =
        InputBuffer(EncodeTokens(set, testing::GreedyTokens(set, data)), 0);
    std::vector<int32_t> sizes;
    for (int32_t size = 1; size <= 720; ++size) sizes.push_back(size);
    for (int32_t back = 0; back <= 720; back += 9) sizes.push_back(65280 - back);
    uint64_t tail = 0;
    for (int32_t size : sizes) {
      SCOPED_TRACE(size);
      tail += ExpectLoopsAgree(set, input, size, *state).tail - state->steps.tail;
    }
    if constexpr (kCountSteps) {
      EXPECT_GT(tail, 50 * sizes.size());  // the single fast steps took most of each end
    }
  }
}

TEST(FastExplodeLoop, AgreesWithThePlainLoopOnGarbageUpToTheBufferEnd) {
  // Bytes that are no packed stream at all: matches reach before the output, run past the end,
  // and the reader takes the buffer's last byte again and again.
  auto state = std::make_unique<ExplodeState>();
  for (TableSet set : kAllSets) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(set) << " seed " << seed);
      std::vector<uint8_t> input = testing::SeededBytes(seed * 77, kEntryBufferSize, 256);
      if (seed % 2 == 0) std::fill(input.begin() + 1000 * seed, input.end(), uint8_t(seed * 31));
      for (int32_t size : {1, 2, 321, 322, 5000, 32768, 65280}) {
        SCOPED_TRACE(size);
        ExpectLoopsAgree(set, input, size, *state);
      }
    }
    for (uint8_t fill : {0x00, 0xFF}) {
      ExpectLoopsAgree(set, std::vector<uint8_t>(kEntryBufferSize, fill), 65280, *state);
    }
  }
}

TEST(FastExplodeLoop, AgreesWithThePlainLoopOverAWindowLeftByAnEarlierEntry) {
  auto state = std::make_unique<ExplodeState>();
  for (size_t i = 0; i < kWindowSize; ++i)
    state->slidingWindow[i] = static_cast<uint8_t>(i * 7 + 3);
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    ExpectLoopsAgree(set, testing::SeededBytes(5, kEntryBufferSize, 256), 40000, *state);
  }
}

}  // namespace
}  // namespace morvex
