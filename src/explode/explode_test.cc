// Tests of the explode decoder, each case written as tokens and packed by the encoder: matches
// before the start of the output, overlapping copies, window boundaries, the output cap, the
// bit reader's fetch rule, and table memory that runs out.
#include "explode/explode.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "explode/code_tables.h"
#include "explode/crc32.h"
#include "explode/reference_explode_loop.h"
#include "explode/sliding_window.h"
#include "implode/token_encoder.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

using testing::ExplodeRun;
using testing::FlagsFor;
using testing::Literal;
using testing::Match;
using testing::ModelOutput;
using testing::RunExplode;

// Loops over this array cover the three sets. The tests that need entries of 5632 bytes or more
// name LongText and Binary instead, because ChooseTableSet picks ShortText only below that size.
constexpr TableSet kAllSets[] = {TableSet::LongText, TableSet::ShortText, TableSet::Binary};

const char* Name(TableSet set) {
  return set == TableSet::LongText    ? "long text"
         : set == TableSet::ShortText ? "short text"
                                      : "binary";
}

// Appends literals and distance-1 runs until the tokens produce `size` bytes exactly, so that
// a short example can stand at the start of a long-text entry (5632 bytes or more).
void PadTo(TableSet set, std::vector<Token>& tokens, size_t size) {
  // Counts bytes rather than tokens, since one match stands for many bytes.
  size_t produced = ModelOutput(tokens).size();
  // This literal is added unconditionally, so the distance-1 matches below repeat 0x33 whatever
  // the caller's tokens ended with. The tokens must therefore start out shorter than `size`; if
  // they already reach it, the result is one byte too long.
  tokens.push_back(Literal(0x33));
  ++produced;
  while (produced < size) {
    const size_t left = size - produced;
    // A remainder shorter than the shortest match can only be spelled out in literals.
    if (left < MinMatchLength(set)) {
      tokens.push_back(Literal(0x33));
      ++produced;
      continue;
    }
    const size_t length = std::min<size_t>(left, MaxMatchLength(set));
    // Puts the odd bytes ahead of the last match instead of after it. In the binary set, 321 bytes
    // left would split into 320 and 1, and 1 is below the shortest match; one literal brings the
    // rest to 320, which a single match then fills.
    if (left - length != 0 && left - length < MinMatchLength(set)) {
      tokens.push_back(Literal(0x33));
      ++produced;
      continue;
    }
    tokens.push_back(Match(1, static_cast<uint16_t>(length)));
    produced += length;
  }
}

// The size an example entry gets in a set: its own, or the smallest long-text size.
uint32_t EntrySize(TableSet set, size_t exampleSize) {
  // Long text is chosen only from 5632 bytes up, so an 11-byte example becomes an entry of 5632
  // there and the caller has to pad its tokens. In the other two sets it stays at 11.
  return set == TableSet::LongText ? std::max<uint32_t>(5632, static_cast<uint32_t>(exampleSize))
                                   : static_cast<uint32_t>(exampleSize);
}

TEST(ChooseTableSet, FollowsTheTextFlagAndSize) {
  struct Case {
    uint8_t flags;
    uint32_t unpackedSize;
    TableSet expected;
  };
  // The pairs at 5631 and 5632 pin the border between the two text sets. 0xFF and 0xFE differ only
  // in bit 0, which shows that the other flag bits have no say; with bit 0 clear, the size has
  // none either.
  const Case cases[] = {
      {1, 0, TableSet::ShortText},      {1, 5631, TableSet::ShortText},
      {1, 5632, TableSet::LongText},    {1, 65280, TableSet::LongText},
      {0xFF, 5632, TableSet::LongText}, {0xFE, 5632, TableSet::Binary},
      {0, 0, TableSet::Binary},         {0, 5632, TableSet::Binary},
      {0, 65280, TableSet::Binary},
  };
  for (const Case& c : cases) {
    // The flags are widened to int because a uint8_t would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << int{c.flags} << " " << c.unpackedSize);
    EXPECT_EQ(ChooseTableSet(c.flags, c.unpackedSize), c.expected);
  }
}

TEST(ExplodeEntry, DecodesTheKnownExamplesInEveryTableSet) {
  struct Case {
    const char* what;
    std::vector<Token> tokens;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"a match as the first symbol yields zeros",
       {Match(5, 4), Literal(9), Match(3, 6)},
       {0, 0, 0, 0, 9, 0, 0, 9, 0, 0, 9}},
      {"distance 1 repeats one byte",
       {Literal(0x41), Match(1, 10)},
       std::vector<uint8_t>(11, 0x41)},
      {"a match starting before the output runs on into it",
       {Literal(1), Literal(2), Literal(3), Match(5, 4)},
       {1, 2, 3, 0, 0, 1, 2}},
      {"distance 3 repeats a three-byte pattern",
       {Literal(1), Literal(2), Literal(3), Match(3, 7)},
       {1, 2, 3, 1, 2, 3, 1, 2, 3, 1}},
      {"a match that does not overlap copies as a block",
       {Literal(1), Literal(2), Literal(3), Literal(4), Match(4, 4)},
       {1, 2, 3, 4, 1, 2, 3, 4}},
      {"literals of every value",
       {Literal(0), Literal(0xFF), Literal(' '), Literal('e'), Literal(13), Literal(0x80)},
       {0, 0xFF, ' ', 'e', 13, 0x80}},
  };
  for (TableSet set : kAllSets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << Name(set) << ": " << c.what);
      std::vector<Token> tokens = c.tokens;
      const uint32_t size = EntrySize(set, c.expected.size());
      if (size > c.expected.size()) PadTo(set, tokens, size);
      MemoryHost host;
      const ExplodeRun run = RunExplode(EncodeTokens(set, tokens), FlagsFor(set), size, host);
      ASSERT_EQ(run.result, DecodeResult::Finished);
      EXPECT_EQ(run.outputCount, size);
      EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), run.output.begin()));
      const std::vector<uint8_t> model = ModelOutput(tokens);
      EXPECT_TRUE(std::equal(model.begin(), model.end(), run.output.begin()));
      EXPECT_EQ(run.output[size], 0xA5) << "a byte past the output was written";
      EXPECT_EQ(host.liveBlocks, 0);
    }
  }
}

TEST(ExplodeEntry, LongestMatchesAndFarthestDistancesDecode) {
  for (TableSet set : {TableSet::LongText, TableSet::Binary}) {
    SCOPED_TRACE(Name(set));
    const uint16_t far = static_cast<uint16_t>(MaxDistance(set));
    const uint16_t longest = static_cast<uint16_t>(MaxMatchLength(set));
    std::vector<Token> tokens;
    const std::vector<uint8_t> bytes = testing::SeededBytes(7, far);
    for (uint8_t byte : bytes) tokens.push_back(Literal(byte));
    // Every length symbol, the extra byte's whole range, at the farthest distance and nearer.
    for (uint32_t length = MinMatchLength(set); length <= longest; length += 1) {
      tokens.push_back(
          Match(static_cast<uint16_t>(far - (length % 64)), static_cast<uint16_t>(length)));
      if (ModelOutput(tokens).size() > 5000) break;
    }
    tokens.push_back(Match(far, longest));
    tokens.push_back(Match(1, longest));
    const std::vector<uint8_t> model = ModelOutput(tokens);
    const uint32_t size = static_cast<uint32_t>(model.size());
    MemoryHost host;
    const ExplodeRun run = RunExplode(EncodeTokens(set, tokens), FlagsFor(set), size, host);
    ASSERT_EQ(run.result, DecodeResult::Finished);
    ASSERT_EQ(run.outputCount, size);
    EXPECT_TRUE(std::equal(model.begin(), model.end(), run.output.begin()));
  }
}

TEST(ExplodeEntry, ShortTextLengthsAndDistancesDecode) {
  // The short-text set only serves entries below 5632 bytes: every length symbol and distance
  // symbol once (the far ones reach before the output), in a stream that fits.
  const TableSet set = TableSet::ShortText;
  std::vector<Token> tokens;
  for (uint8_t byte : testing::SeededBytes(3, 2000)) tokens.push_back(Literal(byte));
  for (uint32_t symbol = 0; symbol < 64; ++symbol) {
    tokens.push_back(Match(static_cast<uint16_t>(1 + 64 * symbol + (symbol % 64)),
                           static_cast<uint16_t>(2 + symbol)));
  }
  tokens.push_back(Match(4096, 70));
  tokens.push_back(Match(100, 320));
  const std::vector<uint8_t> model = ModelOutput(tokens);
  ASSERT_LT(model.size(), 5632u);
  MemoryHost host;
  const uint32_t size = static_cast<uint32_t>(model.size());
  const ExplodeRun run = RunExplode(EncodeTokens(set, tokens), 1, size, host);
  ASSERT_EQ(run.result, DecodeResult::Finished);
  ASSERT_EQ(run.outputCount, size);
  EXPECT_TRUE(std::equal(model.begin(), model.end(), run.output.begin()));
}

TEST(ExplodeEntry, StaleWindowOfAnEarlierEntryReadsAsZeros) {
  for (uint32_t earlierSize : {100u, 40000u}) {
    SCOPED_TRACE(earlierSize);
    auto state = std::make_unique<ExplodeState>();
    MemoryHost host;
    const std::vector<Token> earlier = {Literal(0xEE), Match(1, 320)};
    std::vector<Token> fill = earlier;
    PadTo(TableSet::Binary, fill, earlierSize);
    ASSERT_EQ(
        RunExplode(EncodeTokens(TableSet::Binary, fill), 0, earlierSize, host, state.get()).result,
        DecodeResult::Finished);
    const std::vector<Token> tokens = {Literal(1), Literal(2), Literal(3), Match(5, 4),
                                       Match(4000, 3)};
    const ExplodeRun run =
        RunExplode(EncodeTokens(TableSet::Binary, tokens), 0, 10, host, state.get());
    ASSERT_EQ(run.result, DecodeResult::Finished);
    const std::vector<uint8_t> expected = {1, 2, 3, 0, 0, 1, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), run.output.begin()));
  }
}

TEST(ExplodeEntry, LastMatchIsProducedWholePastTheUnpackedSize) {
  {
    MemoryHost host;
    const ExplodeRun run =
        RunExplode(EncodeTokens(TableSet::Binary, {Literal(5), Match(1, 12)}), 0, 10, host);
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, 13u);
    EXPECT_EQ(std::vector<uint8_t>(run.output.begin(), run.output.begin() + 14),
              (std::vector<uint8_t>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xA5}));
  }
  {
    // Long text: 1 + 18 x 321 = 5779 bytes for an entry of 5632.
    std::vector<Token> tokens = {Literal(5)};
    for (int i = 0; i < 18; ++i) tokens.push_back(Match(1, 321));
    MemoryHost host;
    const ExplodeRun run = RunExplode(EncodeTokens(TableSet::LongText, tokens), 1, 5632, host);
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, 5779u);
    EXPECT_TRUE(std::all_of(run.output.begin(), run.output.begin() + 5779,
                            [](uint8_t byte) { return byte == 5; }));
    EXPECT_EQ(run.output[5779], 0xA5);
  }
}

TEST(ExplodeEntry, EntriesAroundTheWindowSizeComeOutWhole) {
  for (TableSet set : {TableSet::LongText, TableSet::Binary}) {
    for (uint32_t size : {32767u, 32768u, 32769u, 65279u, 65280u}) {
      SCOPED_TRACE(::testing::Message() << Name(set) << " " << size);
      // Text-like bytes with repeats, so matches cross the window's end in both copy forms.
      std::vector<uint8_t> data = testing::SeededBytes(size, size, 20);
      for (size_t at = 0; at + 600 < data.size(); at += 997) {
        std::copy(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + 300,
                  data.begin() + static_cast<long>(at) + 300);
      }
      const std::vector<Token> tokens = testing::GreedyTokens(set, data);
      ASSERT_EQ(ModelOutput(tokens), data);
      MemoryHost host;
      const ExplodeRun run = RunExplode(EncodeTokens(set, tokens), FlagsFor(set), size, host);
      ASSERT_EQ(run.result, DecodeResult::Finished);
      EXPECT_EQ(run.outputCount, size);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), run.output.begin()));
    }
  }
}

// A size past the output buffer (no archive entry has one; a library caller may ask for it) is
// decoded through the window with the plain decode tables: the output stops at 65280 bytes, the
// input position counts the whole stream, and the heap gives and takes the plain tables' blocks.
TEST(ExplodeEntry, SizesPastTheOutputBufferDecodeThroughTheWindow) {
  for (TableSet set : {TableSet::LongText, TableSet::Binary}) {
    for (uint32_t size : {65281u, 70000u}) {
      SCOPED_TRACE(::testing::Message() << Name(set) << " " << size);
      std::vector<uint8_t> data = testing::SeededBytes(size, size, 30);
      for (size_t at = 0; at + 600 < data.size(); at += 991) {
        std::copy(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + 250,
                  data.begin() + static_cast<long>(at) + 350);
      }
      const std::vector<uint8_t> packed = EncodeTokens(set, testing::GreedyTokens(set, data));
      ASSERT_LT(packed.size(), kEntryBufferSize);
      MemoryHost host;
      const ExplodeRun run = RunExplode(packed, FlagsFor(set), size, host);
      ASSERT_EQ(run.result, DecodeResult::Finished);
      EXPECT_EQ(run.outputCount, kEntryBufferSize);
      EXPECT_TRUE(std::equal(data.begin(), data.begin() + kEntryBufferSize, run.output.begin()));
      // The whole stream was read, and at most one byte of look-ahead past it.
      EXPECT_GE(run.inputPosition + 1, packed.size());
      EXPECT_LE(run.inputPosition, packed.size() + 1);
      EXPECT_EQ(host.liveBlocks, 0);
      // The plain tables' first block refused: nothing decoded.
      MemoryHost refusing;
      refusing.allocationsUntilRefusal = 0;
      EXPECT_EQ(RunExplode(packed, FlagsFor(set), size, refusing).result, DecodeResult::NoMemory);
      EXPECT_EQ(refusing.liveBlocks, 0);
    }
  }
}

TEST(ExplodeEntry, OutputStopsAt65280EvenWhenTheLastMatchFillsTheWindow) {
  // 65236 bytes, then a match of 300 that ends exactly at the window's end (65536): the flush
  // of the full window may only copy the 32512 bytes that still fit.
  for (TableSet set : {TableSet::LongText, TableSet::Binary}) {
    SCOPED_TRACE(Name(set));
    std::vector<Token> tokens;
    for (uint8_t byte : testing::SeededBytes(11, 300)) tokens.push_back(Literal(byte));
    PadTo(set, tokens, 65236);
    tokens.push_back(Match(299, 300));
    const std::vector<uint8_t> model = ModelOutput(tokens);
    ASSERT_EQ(model.size(), 65536u);
    MemoryHost host;
    const ExplodeRun run = RunExplode(EncodeTokens(set, tokens), FlagsFor(set), 65280, host);
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, 65280u);
    EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), model.begin()));
  }
}

TEST(ExplodeEntry, SeededTokenStreamsMatchThePlainModel) {
  // Random literals and matches of every length and distance (before the start of the output
  // too), over entries of many sizes; the model's output is cut at the buffer's end.
  for (TableSet set : kAllSets) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(::testing::Message() << Name(set) << " seed " << seed);
      uint32_t state = seed * 2654435761u;
      auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
      };
      const uint32_t target = set == TableSet::ShortText  ? 100 + next(5531)
                              : set == TableSet::LongText ? 5632 + next(59649)
                                                          : 1 + next(65280);
      std::vector<Token> tokens;
      size_t produced = 0;
      while (produced < target) {
        if (next(3) == 0) {
          tokens.push_back(Literal(static_cast<uint8_t>(next(256))));
          ++produced;
        } else {
          const uint32_t length =
              MinMatchLength(set) +
              (next(4) == 0 ? next(MaxMatchLength(set) - MinMatchLength(set) + 1) : next(12));
          tokens.push_back(Match(static_cast<uint16_t>(1 + next(MaxDistance(set))),
                                 static_cast<uint16_t>(length)));
          produced += length;
        }
      }
      const std::vector<uint8_t> model = ModelOutput(tokens);
      const size_t kept = std::min<size_t>(model.size(), kEntryBufferSize);
      MemoryHost host;
      const ExplodeRun run = RunExplode(EncodeTokens(set, tokens), FlagsFor(set), target, host);
      ASSERT_EQ(run.result, DecodeResult::Finished);
      ASSERT_EQ(run.outputCount, kept);
      EXPECT_TRUE(
          std::equal(model.begin(), model.begin() + static_cast<long>(kept), run.output.begin()));
    }
  }
}

TEST(ExplodeEntry, LastLookupMayFetchOneBytePastThePackedData) {
  // A few literals and then a shortest match: the length code takes 1 bit, but its lookup
  // looks at 7, so depending on where the stream ends the last fetch takes one byte beyond the
  // packed data or not. Either way, whatever that byte holds, the entry decodes.
  bool fetchedExactly = false;
  bool fetchedOneMore = false;
  for (size_t literals = 1; literals <= 8; ++literals) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < literals; ++i) tokens.push_back(Literal(static_cast<uint8_t>(i + 1)));
    tokens.push_back(Match(1, 2));
    const std::vector<uint8_t> packed = EncodeTokens(TableSet::Binary, tokens);
    const std::vector<uint8_t> model = ModelOutput(tokens);
    for (uint8_t fill : {0x00, 0xFF}) {
      SCOPED_TRACE(::testing::Message() << literals << " literals, fill " << int{fill});
      MemoryHost host;
      const ExplodeRun run =
          RunExplode(packed, 0, static_cast<uint32_t>(model.size()), host, nullptr, fill);
      ASSERT_EQ(run.result, DecodeResult::Finished);
      EXPECT_TRUE(std::equal(model.begin(), model.end(), run.output.begin()));
      ASSERT_GE(run.inputPosition, packed.size());
      ASSERT_LE(run.inputPosition, packed.size() + 1);
      (run.inputPosition == packed.size() ? fetchedExactly : fetchedOneMore) = true;
    }
  }
  EXPECT_TRUE(fetchedExactly);
  EXPECT_TRUE(fetchedOneMore);
}

TEST(ExplodeEntry, TruncatedDataDecodesToTheEndAndLeavesTheVerdictToTheCrc) {
  const std::vector<uint8_t> data = testing::SeededBytes(5, 20000, 16);
  const std::vector<uint8_t> packed =
      EncodeTokens(TableSet::Binary, testing::GreedyTokens(TableSet::Binary, data));
  const std::vector<uint8_t> half(packed.begin(),
                                  packed.begin() + static_cast<long>(packed.size() / 2));
  MemoryHost host;
  const ExplodeRun run = RunExplode(half, 0, 20000, host);
  EXPECT_EQ(run.result, DecodeResult::Finished);
  EXPECT_GE(run.outputCount, 20000u);
  EXPECT_EQ(CheckEntryCrc(run.output.data(), 20000, EntryCrc(data.data(), 20000)), CrcCheck::Bad);
  const ExplodeRun whole = RunExplode(packed, 0, 20000, host);
  EXPECT_EQ(CheckEntryCrc(whole.output.data(), 20000, EntryCrc(data.data(), 20000)),
            CrcCheck::Good);
}

TEST(ExplodeEntry, InputOfAllFFBytesGivesFFLiteralsAndStopsFetchingAtTheBufferEnd) {
  // Every flag is 1 and every literal FF: 9 bits a byte. Past the buffer's end the reader takes
  // its last byte again and again.
  for (uint32_t size : {1u, 7u, 8u, 1000u, 58026u, 58027u, 65280u}) {
    SCOPED_TRACE(size);
    MemoryHost host;
    const ExplodeRun run = RunExplode({}, 0, size, host, nullptr, 0xFF);
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, size);
    EXPECT_TRUE(std::all_of(run.output.begin(), run.output.begin() + size,
                            [](uint8_t byte) { return byte == 0xFF; }));
    EXPECT_EQ(run.inputPosition, std::min<uint32_t>((9 * size + 7) / 8, kEntryBufferSize));
  }
}

TEST(ExplodeEntry, EmptyEntryReadsAndWritesNothing) {
  for (TableSet set : kAllSets) {
    SCOPED_TRACE(Name(set));
    MemoryHost host;
    const ExplodeRun run = RunExplode({0x12, 0x34}, FlagsFor(set), 0, host);
    EXPECT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, 0u);
    EXPECT_EQ(run.inputPosition, 0u);
    EXPECT_TRUE(std::all_of(run.output.begin(), run.output.end(),
                            [](uint8_t byte) { return byte == 0xA5; }));
    EXPECT_EQ(host.liveBlocks, 0);
  }
}

TEST(ExplodeEntry, RefusedTableMemoryReturns3WithNothingDecodedOrLeft) {
  struct Case {
    TableSet set;
    uint32_t size;
    long blocks;  // the packed literal, length and distance tables, one block each, and the
                  // match-head table where literals are coded
  };
  const Case cases[] = {{TableSet::LongText, 6000, 4},
                        {TableSet::LongText, 40000, 4},
                        {TableSet::ShortText, 100, 2},
                        {TableSet::Binary, 100, 2}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> packed = EncodeTokens(c.set, {Literal(1), Match(1, 200)});
    for (long granted = 0; granted <= c.blocks; ++granted) {
      SCOPED_TRACE(::testing::Message() << Name(c.set) << ", " << granted << " blocks granted");
      MemoryHost host;
      host.allocationsUntilRefusal = granted;
      auto state = std::make_unique<ExplodeState>();
      state->outputCount = 77;
      state->inputPosition = 77;
      const ExplodeRun run = RunExplode(packed, FlagsFor(c.set), c.size, host, state.get());
      EXPECT_EQ(host.liveBlocks, 0);
      if (granted < c.blocks) {
        EXPECT_EQ(run.result, DecodeResult::NoMemory);
        EXPECT_EQ(run.outputCount, 0u);
        EXPECT_EQ(run.inputPosition, 0u);
        EXPECT_TRUE(std::all_of(run.output.begin(), run.output.end(),
                                [](uint8_t byte) { return byte == 0xA5; }));
      } else {
        EXPECT_EQ(run.result, DecodeResult::Finished);
      }
    }
  }
}

TEST(ExplodeRawLiterals, InvalidCodeEndsTheLoopWithoutFlushing) {
  // Length code with lengths 2, 2, 2: the fourth 2-bit code is nobody's. Distances: the binary
  // code. The stream: two literals, then a match whose length code is the invalid one.
  MemoryHost host;
  uint8_t lengths[64];
  ASSERT_EQ(ExpandTreeDescription(lengths, 64, kBinaryDistanceTree), 0);
  DecodeTable distanceTable = nullptr;
  uint32_t distanceBits = 7;
  ASSERT_EQ(BuildDecodeTable(host, lengths, 64, 0, kDistanceBase64.data(), kExtraBitsTable.data(),
                             distanceTable, distanceBits),
            BuildResult::Complete);
  const uint8_t shortLengths[3] = {2, 2, 2};
  DecodeTable lengthTable = nullptr;
  uint32_t lengthBits = 7;
  ASSERT_EQ(BuildDecodeTable(host, shortLengths, 3, 0, kLengthBase2.data(), kExtraBitsTable.data(),
                             lengthTable, lengthBits),
            BuildResult::Incomplete);
  // Bits, first first: 1 then 8 bits of 'A'; 1 then 'B'; 0, six low bits 0, distance symbol 0
  // (code 00, on the stream 11), length code 11 (on the stream 00).
  std::vector<uint8_t> input(kEntryBufferSize, 0);
  uint64_t bits = 0;
  int count = 0;
  auto put = [&](uint64_t value, int n) {
    bits |= value << count;
    count += n;
  };
  put(1, 1);
  put('A', 8);
  put(1, 1);
  put('B', 8);
  put(0, 1);
  put(0, 6);
  put(3, 2);
  put(0, 2);
  for (int i = 0; i < 8; ++i) input[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
  std::vector<uint8_t> output(kEntryBufferSize, 0xA5);
  auto state = std::make_unique<ExplodeState>();
  const ExplodeStreams streams{input.data(), output.data(), 100, nullptr,
                               lengthTable,  distanceTable, 0,   lengthBits,
                               distanceBits};
  EXPECT_EQ(ExplodeRawLiterals(*state, streams), DecodeResult::InvalidCode);
  EXPECT_EQ(state->outputCount, 0);
  EXPECT_EQ(output[0], 0xA5);
  EXPECT_EQ(state->slidingWindow[0], 'A');  // decoded, but never flushed
  EXPECT_EQ(state->slidingWindow[1], 'B');
  FreeDecodeTable(host, lengthTable);
  FreeDecodeTable(host, distanceTable);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(FlushWindow, NeverWritesPastTheOutputBuffer) {
  auto state = std::make_unique<ExplodeState>();
  // The window holds 7 and the output starts as 0, so the last check proves that every output byte
  // was written by a flush.
  std::fill(std::begin(state->slidingWindow), std::end(state->slidingWindow), uint8_t{7});
  std::vector<uint8_t> output(kEntryBufferSize, 0);
  EXPECT_EQ(FlushWindow(*state, output.data(), 32768), 32768u);
  // outputCount carries over between calls and marks where the next flush writes. After the first
  // 32768 bytes only 65280 - 32768 = 32512 are free, so the second call is cut short and reports
  // what it copied; the third finds no room and leaves the count as it was.
  EXPECT_EQ(FlushWindow(*state, output.data(), 32768), 32512u);
  EXPECT_EQ(state->outputCount, kEntryBufferSize);
  EXPECT_EQ(FlushWindow(*state, output.data(), 100), 0u);
  EXPECT_EQ(state->outputCount, kEntryBufferSize);
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t byte) { return byte == 7; }));
}

}  // namespace
}  // namespace morvex
