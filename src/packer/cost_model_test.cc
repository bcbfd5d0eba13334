// cost_model_test.cc: the tabulated costs are the token encoder's, for every literal and for
// every distance and length of every table set.
#include "packer/cost_model.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(CostModel, TablesGiveTheEncodersCostOfEveryToken) {
  for (TableSet set : {TableSet::Binary, TableSet::ShortText, TableSet::LongText}) {
    SCOPED_TRACE(static_cast<int>(set));
    CostModel model;
    BuildCostModel(model, set);
    EXPECT_EQ(model.minLength, MinMatchLength(set));
    EXPECT_EQ(model.maxLength, MaxMatchLength(set));
    EXPECT_EQ(model.maxDistance, MaxDistance(set));
    for (uint32_t byte = 0; byte < 256; ++byte) {
      ASSERT_EQ(model.literal[byte], LiteralCost(set, static_cast<uint8_t>(byte)));
    }
    for (uint32_t distance = 1; distance <= model.maxDistance; ++distance) {
      for (uint32_t length = model.minLength; length <= model.maxLength; ++length) {
        ASSERT_EQ(MatchBits(model, distance, length), MatchCost(set, distance, length))
            << "distance " << distance << ", length " << length;
      }
    }
  }
}

TEST(CostModel, KnownCosts) {
  CostModel binary;
  BuildCostModel(binary, TableSet::Binary);
  // Flag, 6 low bits, the 2-bit code of distances 1 to 64, the 1-bit code of length 2.
  EXPECT_EQ(MatchBits(binary, 1, 2), 1u + 6 + 2 + 1);
  // Length 65 and more: the 10-bit code of symbol 63 and 8 extra bits.
  EXPECT_EQ(MatchBits(binary, 1, 320), 1u + 6 + 2 + 10 + 8);
  EXPECT_EQ(binary.literal[0x41], 9u);  // flag and 8 plain bits
  CostModel longText;
  BuildCostModel(longText, TableSet::LongText);
  EXPECT_EQ(longText.literal[' '], 1u + 4);  // the blank has the shortest literal code
}

}  // namespace
}  // namespace morvex
