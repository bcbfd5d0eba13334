// parser_test.cc: the optimal parse against an exhaustive one (every distance, every length),
// the greedy parse, and their tokens: they spell out the data, and the encoder writes exactly
// the bits the parser counted.
#include "packer/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

// The fewest bits for `data`, trying a literal and every match at every position.
uint32_t ExhaustiveBits(const CostModel& model, const std::vector<uint8_t>& data) {
  const auto size = static_cast<uint32_t>(data.size());
  std::vector<uint32_t> cost(size + 1, UINT32_MAX);
  cost[0] = 0;
  for (uint32_t at = 0; at < size; ++at) {
    cost[at + 1] = std::min(cost[at + 1], cost[at] + model.literal[data[at]]);
    for (uint32_t distance = 1; distance <= model.maxDistance && distance <= at; ++distance) {
      for (uint32_t length = 1; length <= model.maxLength && at + length <= size; ++length) {
        if (data[at + length - 1] != data[at + length - 1 - distance]) break;
        if (length >= model.minLength) {
          cost[at + length] =
              std::min(cost[at + length], cost[at] + MatchBits(model, distance, length));
        }
      }
    }
  }
  return cost[size];
}

struct Sample {
  const char* what;
  std::vector<uint8_t> data;
};

// The first `size` bytes of a file under tests/data/.
std::vector<uint8_t> Head(const std::string& name, std::size_t size) {
  std::vector<uint8_t> bytes = testing::ReadTestData(name);
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

// Small enough for the exhaustive parse to stay quick.
std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  samples.push_back({"machine code", Head("zx/code-memoedit4.bin", 1500)});
  samples.push_back({"BASIC", Head("zx/basic-come3.bas", 1500)});
  samples.push_back({"notes", Head("zx/text-realdebug.txt", 1500)});
  // The bitmap's first lines: long runs and short patterns.
  samples.push_back({"screen", Head("zx/screen-navidad.scr", 1500)});
  samples.push_back({"three symbols", testing::SeededBytes(7, 1500, 3)});
  samples.push_back({"one byte", std::vector<uint8_t>(400, 0)});
  return samples;
}

const TableSet kSets[] = {TableSet::Binary, TableSet::ShortText, TableSet::LongText};

TEST(Parser, OptimalParseCostsAsLittleAsTheExhaustiveOneAndNoMoreThanGreedy) {
  for (const Sample& sample : Samples()) {
    for (TableSet set : kSets) {
      SCOPED_TRACE(std::string(sample.what) + ", set " + std::to_string(static_cast<int>(set)));
      CostModel model;
      BuildCostModel(model, set);
      ParseWorkspace workspace;
      std::vector<Token> tokens;
      const auto size = static_cast<uint32_t>(sample.data.size());
      const uint32_t optimal = ParseEntry(workspace, model, ParseMode::Optimal, ParseLimits{},
                                          sample.data.data(), size, tokens);
      EXPECT_EQ(optimal, ExhaustiveBits(model, sample.data));
      const uint32_t greedy = ParseEntry(workspace, model, ParseMode::Greedy, ParseLimits{},
                                         sample.data.data(), size, tokens);
      EXPECT_LE(optimal, greedy);
    }
  }
}

TEST(Parser, TokensSpellOutTheDataInExactlyTheCountedBits) {
  std::vector<Sample> samples = Samples();
  samples.push_back({"empty", {}});
  samples.push_back({"one byte", {42}});
  samples.push_back({"two bytes", {42, 42}});
  samples.push_back({"three bytes", {1, 1, 1}});
  for (const Sample& sample : samples) {
    for (TableSet set : kSets) {
      for (ParseMode mode : {ParseMode::Optimal, ParseMode::Greedy}) {
        SCOPED_TRACE(std::string(sample.what) + ", set " + std::to_string(static_cast<int>(set)) +
                     (mode == ParseMode::Greedy ? ", greedy" : ", optimal"));
        CostModel model;
        BuildCostModel(model, set);
        ParseWorkspace workspace;
        std::vector<Token> tokens;
        const uint32_t bits = ParseEntry(workspace, model, mode, ParseLimits{}, sample.data.data(),
                                         static_cast<uint32_t>(sample.data.size()), tokens);
        EXPECT_EQ(testing::ModelOutput(tokens), sample.data);
        for (const Token& token : tokens) {
          if (token.length == 0) continue;
          ASSERT_GE(token.length, model.minLength);
          ASSERT_LE(token.length, model.maxLength);
          ASSERT_GE(token.distance, 1u);
          ASSERT_LE(token.distance, model.maxDistance);
        }
        EXPECT_EQ(TokenBits(model, tokens), bits);
        EXPECT_EQ(EncodeTokens(set, tokens).size(), (bits + 7) / 8);
      }
    }
  }
}

TEST(Parser, KnownParsesOfTinyInputs) {
  CostModel binary;
  BuildCostModel(binary, TableSet::Binary);
  ParseWorkspace workspace;
  std::vector<Token> tokens;
  // A run: one literal, then one match of distance 1 for the rest.
  const std::vector<uint8_t> run(100, 7);
  (void)ParseEntry(workspace, binary, ParseMode::Optimal, ParseLimits{}, run.data(), 100, tokens);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].length, 0);
  EXPECT_EQ(tokens[0].literal, 7);
  EXPECT_EQ(tokens[1].distance, 1);
  EXPECT_EQ(tokens[1].length, 99);
  // Two bytes that repeat once: a length-2 match (never worth it in the long-text set).
  const std::vector<uint8_t> pair = {1, 2, 1, 2};
  (void)ParseEntry(workspace, binary, ParseMode::Optimal, ParseLimits{}, pair.data(), 4, tokens);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[2].distance, 2);
  EXPECT_EQ(tokens[2].length, 2);
}

}  // namespace
}  // namespace morvex
