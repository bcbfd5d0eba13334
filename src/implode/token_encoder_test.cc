// Tests of the encoder: known bit patterns (inverted codes, LSB-first packing), costs that
// agree with the bits written, and the canonical codes of the built-in descriptions.
#include "implode/token_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "implode/bit_writer.h"
#include "implode/code_builder.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

using testing::Literal;
using testing::Match;

TEST(EncodeTokens, WritesKnownBitPatterns) {
  struct Case {
    const char* what;
    TableSet set;
    std::vector<Token> tokens;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      // Flag 1, then the byte's 8 bits, least significant first.
      {"plain literal", TableSet::Binary, {Literal(0x41)}, {0x83, 0x00}},
      // The blank's code is 0000, the one 4-bit code; inverted on the stream: 1111.
      {"coded blank", TableSet::LongText, {Literal(' ')}, {0x1F}},
      // Flag 0, low bits 000000, distance symbol 0 (code 00, written 11), length symbol 0
      // (code 0, written 1).
      {"shortest binary match", TableSet::Binary, {Match(1, 2)}, {0x80, 0x03}},
      {"nothing", TableSet::Binary, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeTokens(c.set, c.tokens), c.expected);
  }
}

TEST(EncodeTokens, CostsAreTheBitsWritten) {
  // Eight copies of a token take exactly its cost in bytes.
  const TableSet sets[] = {TableSet::LongText, TableSet::ShortText, TableSet::Binary};
  for (TableSet set : sets) {
    std::vector<Token> samples;
    for (int byte = 0; byte < 256; byte += 5)
      samples.push_back(Literal(static_cast<uint8_t>(byte)));
    for (uint32_t length = MinMatchLength(set); length <= MaxMatchLength(set); length += 7) {
      for (uint32_t distance = 1; distance <= MaxDistance(set); distance += 61) {
        samples.push_back(Match(static_cast<uint16_t>(distance), static_cast<uint16_t>(length)));
      }
    }
    samples.push_back(
        Match(static_cast<uint16_t>(MaxDistance(set)), static_cast<uint16_t>(MaxMatchLength(set))));
    for (const Token& token : samples) {
      const uint32_t cost = token.length == 0 ? LiteralCost(set, token.literal)
                                              : MatchCost(set, token.distance, token.length);
      const std::vector<Token> eight(8, token);
      ASSERT_EQ(EncodeTokens(set, eight).size(), cost)
          << int(set) << " " << token.distance << " " << token.length << " " << int{token.literal};
    }
  }
}

TEST(TokenCosts, KnownValues) {
  EXPECT_EQ(LiteralCost(TableSet::Binary, 0x41), 9u);
  EXPECT_EQ(LiteralCost(TableSet::ShortText, ' '), 9u);
  EXPECT_EQ(LiteralCost(TableSet::LongText, ' '), 5u);
  EXPECT_EQ(LiteralCost(TableSet::LongText, 255), 14u);
  // Flag, 6 low bits, 2-bit distance code, 1-bit length code.
  EXPECT_EQ(MatchCost(TableSet::Binary, 1, 2), 10u);
  // Flag, 7 low bits, 8-bit distance code, 6-bit length code, 8 extra bits.
  EXPECT_EQ(MatchCost(TableSet::LongText, 8192, 321), 30u);
  EXPECT_EQ(MatchCost(TableSet::LongText, 1, 3), 1u + 7 + 3 + 2);
  EXPECT_EQ(MinMatchLength(TableSet::LongText), 3u);
  EXPECT_EQ(MinMatchLength(TableSet::Binary), 2u);
  EXPECT_EQ(MaxMatchLength(TableSet::LongText), 321u);
  EXPECT_EQ(MaxMatchLength(TableSet::ShortText), 320u);
  EXPECT_EQ(MaxDistance(TableSet::LongText), 8192u);
  EXPECT_EQ(MaxDistance(TableSet::Binary), 4096u);
}

TEST(BuildCanonicalCode, HandsOutCodesShortestFirstThenBySymbol) {
  // Lengths 2, 1, 3, 3: codes 10, 0, 110, 111; on the stream inverted and first bit in bit 0.
  const uint8_t lengths[] = {2, 1, 3, 3, 0};
  CodeWord codes[5];
  BuildCanonicalCode(lengths, 5, codes);
  struct Expected {
    uint16_t streamBits;
    uint8_t length;
  };
  const Expected expected[] = {{0b10, 2}, {0b1, 1}, {0b100, 3}, {0b000, 3}, {0, 0}};
  for (int symbol = 0; symbol < 5; ++symbol) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(codes[symbol].streamBits, expected[symbol].streamBits);
    EXPECT_EQ(codes[symbol].length, expected[symbol].length);
  }
}

TEST(BitWriter, PacksLeastSignificantBitFirstAndPadsWithZeros) {
  BitWriter writer;
  WriteBits(writer, 0b1, 1);
  WriteBits(writer, 0b011, 3);
  WriteBits(writer, 0xABC, 12);
  WriteBits(writer, 0b101, 3);
  EXPECT_EQ(writer.totalBits, 19u);
  EXPECT_EQ(FinishBits(writer), (std::vector<uint8_t>{0xC7, 0xAB, 0x05}));
}

}  // namespace
}  // namespace morvex
