// Tests of the direct decoding loop against the plain one, which checks every step: on streams
// made from tokens, on garbage that runs past the packed data to the end of the input buffer,
// and with a window left over from an earlier entry; and of which of its forms ran.
#include "explode/explode_loop.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "explode/builtin_tables.h"
#include "explode/code_tables.h"
#include "explode/reference_explode_loop.h"
#include "implode/token_encoder.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

// The plain decode tables of one table set, freed when it goes.
class SetTables {
 public:
  SetTables(Host& host, TableSet set) : host_(host), coded_(set == TableSet::LongText) {
    EXPECT_EQ(BuildTableSet(host, set, built_), BuildResult::Complete);
  }
  ~SetTables() { FreeTableSet(host_, built_); }
  SetTables(const SetTables&) = delete;
  SetTables& operator=(const SetTables&) = delete;

  ExplodeStreams Streams(const uint8_t* input, uint8_t* output, int32_t unpackedSize) const {
    return {input,
            output,
            unpackedSize,
            built_.tables[0],
            built_.tables[1],
            built_.tables[2],
            built_.widths[0],
            built_.widths[1],
            built_.widths[2]};
  }
  bool coded() const { return coded_; }

 private:
  Host& host_;
  bool coded_;
  TableSetTables built_;
};

// The packed tables of a set in the blocks an entry takes for them, given back when it goes.
class EntryTables {
 public:
  explicit EntryTables(TableSet set) { EXPECT_TRUE(TakeFastTableSet(host_, set, tables_)); }
  ~EntryTables() { FreeFastTableSet(host_, tables_); }
  EntryTables(const EntryTables&) = delete;
  EntryTables& operator=(const EntryTables&) = delete;
  const FastTables& tables() const { return tables_; }

 private:
  MemoryHost host_;
  FastTables tables_;
};

// Runs the plain loop and the direct loop in each copy form that this processor has on copies of
// the same input, output and state; they must agree in every observable: result, output buffer,
// output count and input position. Returns the step counts of the direct loop with plain copies.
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
  Run plain;
  Run direct;    // plain match copies
  Run shuffled;  // short distances through the byte shuffle, where the processor has one
  for (Run* run : {&plain, &direct, &shuffled}) {
    std::copy(input.begin(), input.end(), run->input.get());
    std::fill(run->output.get(), run->output.get() + kEntryBufferSize, uint8_t{0xA5});
    *run->state = startState;
  }
  const ExplodeStreams plainStreams =
      tables.Streams(plain.input.get(), plain.output.get(), unpackedSize);
  plain.result = tables.coded() ? ExplodeCodedLiterals(*plain.state, plainStreams)
                                : ExplodeRawLiterals(*plain.state, plainStreams);
  const auto runDirect = [&](Run& run, CopyForm form) {
    const EntryTables entry(set);
    run.result =
        ExplodeBuiltIn(*run.state, run.input.get(), run.output.get(),
                       static_cast<uint32_t>(unpackedSize), entry.tables(), tables.coded(), form);
  };
  runDirect(direct, CopyForm::Plain);
  std::vector<const Run*> directRuns = {&direct};
  if (ShuffleCopyAvailable()) {
    runDirect(shuffled, CopyForm::Shuffle);
    directRuns.push_back(&shuffled);
  }
  for (const Run* run : directRuns) {
    EXPECT_EQ(run->result, plain.result);
    EXPECT_EQ(run->state->outputCount, plain.state->outputCount);
    EXPECT_EQ(run->state->inputPosition, plain.state->inputPosition);
    EXPECT_TRUE(
        std::equal(run->output.get(), run->output.get() + kEntryBufferSize, plain.output.get()));
    // The window is not the direct loop's.
    EXPECT_TRUE(std::equal(run->state->slidingWindow, run->state->slidingWindow + kWindowSize,
                           startState.slidingWindow));
  }
  if constexpr (kCountSteps) {
    // Different loops ran, over the same symbols: the direct one took fast steps wherever the
    // entry leaves room for one, the plain one none.
    const StepCounts& plainSteps = plain.state->steps;
    EXPECT_EQ(plainSteps.fast + plainSteps.checked,
              startState.steps.fast + startState.steps.checked);
    for (const Run* run : directRuns) {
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

TEST(DirectExplodeLoop, ExplodeEntryTakesFastStepsInEveryTableSet) {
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
    // Every fast step reads its match head through the match-head table.
    EXPECT_EQ(state->steps.paired, state->steps.fast);
  }
}

TEST(DirectExplodeLoop, ExplodeEntryReadsMatchHeadsInLongTextEntriesOfEverySize) {
  if constexpr (!kCountSteps) GTEST_SKIP() << "this build does not count the decoder's steps";
  // Runs of one byte: long matches, a few bits for each byte, few match heads.
  std::vector<uint8_t> data;
  for (uint32_t run = 0; data.size() < 60000; ++run) {
    data.insert(data.end(), 200 + run % 50, static_cast<uint8_t>('a' + run % 26));
  }
  for (uint32_t size : {5632u, 20000u, 60000u}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> entry(data.begin(), data.begin() + size);
    auto state = std::make_unique<ExplodeState>();
    MemoryHost host;
    const testing::ExplodeRun run = testing::RunExplode(
        EncodeTokens(TableSet::LongText, testing::GreedyTokens(TableSet::LongText, entry)),
        testing::FlagsFor(TableSet::LongText), size, host, state.get());
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_TRUE(std::equal(entry.begin(), entry.end(), run.output.begin()));
    EXPECT_GT(state->steps.fast, 0u);
    EXPECT_EQ(state->steps.paired, state->steps.fast);
  }
}

TEST(DirectExplodeLoop, AgreesWithThePlainLoopOnPackedData) {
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

TEST(DirectExplodeLoop, AgreesWithThePlainLoopWithTheMatchHeadTable) {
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

TEST(DirectExplodeLoop, AgreesWithThePlainLoopOnEveryShortDistanceAndCopyLength) {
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

TEST(DirectExplodeLoop, AgreesWithThePlainLoopOnEveryEndNearTheLastSteps) {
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

TEST(DirectExplodeLoop, AgreesWithThePlainLoopOnGarbageUpToTheBufferEnd) {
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

TEST(DirectExplodeLoop, AgreesWithThePlainLoopOverAWindowLeftByAnEarlierEntry) {
  auto state = std::make_unique<ExplodeState>();
  for (size_t i = 0; i < kWindowSize; ++i)
    state->slidingWindow[i] = static_cast<uint8_t>(i * 7 + 3);
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    ExpectLoopsAgree(set, testing::SeededBytes(5, kEntryBufferSize, 256), 40000, *state);
  }
}

// The copy form asked for is the one that runs: matches at distances below 16 with output before
// them go through the byte shuffle in its form and through plain code in the other, in every
// table set and in each kind of step (the loops and the steps near the end); and an
// entry takes the shuffle where the processor has it.
TEST(DirectExplodeLoop, CopiesShortMatchesInTheFormAskedFor) {
  if constexpr (!kCountSteps) GTEST_SKIP() << "this build does not count the decoder's steps";
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(static_cast<int>(set));
    std::vector<Token> tokens;
    uint32_t size = 0;
    uint8_t literal = 3;
    const uint32_t wanted = set == TableSet::ShortText ? 5631 : 40000;
    while (size < wanted + 400) {
      for (uint32_t i = 0; i < 17; ++i) tokens.push_back(Token{0, 0, literal += 29});
      const auto distance = static_cast<uint16_t>(1 + size % 15);
      const auto length = static_cast<uint16_t>(3 + size % 40);
      tokens.push_back(Token{distance, length, 0});
      size += 17 + length;
    }
    const std::vector<uint8_t> input = InputBuffer(EncodeTokens(set, tokens), 0);
    std::vector<CopyForm> forms = {CopyForm::Plain};
    if (ShuffleCopyAvailable()) forms.push_back(CopyForm::Shuffle);
    for (CopyForm form : forms) {
      SCOPED_TRACE(form == CopyForm::Shuffle ? "shuffle" : "plain");
      auto state = std::make_unique<ExplodeState>();
      std::vector<uint8_t> output(kEntryBufferSize);
      const EntryTables entry(set);
      ASSERT_EQ(ExplodeBuiltIn(*state, input.data(), output.data(), wanted, entry.tables(),
                               set == TableSet::LongText, form),
                DecodeResult::Finished);
      const StepCounts& steps = state->steps;
      if (form == CopyForm::Shuffle) {
        EXPECT_GT(steps.shuffleCopies, wanted / 100);
        EXPECT_EQ(steps.plainShortCopies, 0u);
      } else {
        EXPECT_EQ(steps.shuffleCopies, 0u);
        EXPECT_GT(steps.plainShortCopies, wanted / 100);
      }
    }
    auto state = std::make_unique<ExplodeState>();
    MemoryHost host;
    ASSERT_EQ(testing::RunExplode(EncodeTokens(set, tokens), testing::FlagsFor(set), wanted, host,
                                  state.get())
                  .result,
              DecodeResult::Finished);
    EXPECT_EQ(state->steps.shuffleCopies > 0, ShuffleCopyAvailable());
    EXPECT_EQ(state->steps.plainShortCopies > 0, !ShuffleCopyAvailable());
  }
}

}  // namespace
}  // namespace morvex
