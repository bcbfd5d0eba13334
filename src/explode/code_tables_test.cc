// Tests of the built-in code descriptions and their expansion into code lengths.
#include "explode/code_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace morvex {
namespace {

std::vector<uint8_t> Expand(const uint8_t* description, uint32_t symbolCount, int& result) {
  std::vector<uint8_t> lengths(symbolCount, 0);
  result = ExpandTreeDescription(lengths.data(), symbolCount, description);
  return lengths;
}

std::map<int, int> CodesPerLength(const std::vector<uint8_t>& lengths) {
  std::map<int, int> counts;
  for (uint8_t length : lengths) ++counts[length];
  return counts;
}

TEST(CodeTables, EachDescriptionExpandsToItsCodesPerLength) {
  struct Case {
    const char* what;
    const uint8_t* description;
    uint32_t symbolCount;
    std::map<int, int> codesPerLength;
  };
  const Case cases[] = {
      {"text literals",
       kTextLiteralTree,
       256,
       {{4, 1}, {5, 11}, {6, 20}, {7, 21}, {8, 16}, {9, 7}, {10, 5}, {11, 10}, {12, 91}, {13, 74}}},
      {"text lengths",
       kTextLengthTree,
       64,
       {{2, 1},
        {3, 3},
        {4, 3},
        {5, 2},
        {6, 3},
        {7, 4},
        {8, 4},
        {9, 7},
        {10, 9},
        {11, 10},
        {12, 14},
        {13, 4}}},
      {"short text lengths",
       kShortTextLengthTree,
       64,
       {{2, 1},
        {3, 3},
        {4, 3},
        {5, 2},
        {6, 3},
        {7, 4},
        {8, 4},
        {9, 7},
        {10, 9},
        {11, 10},
        {12, 14},
        {13, 4}}},
      {"text distances",
       kTextDistanceTree,
       64,
       {{3, 2}, {4, 3}, {5, 2}, {6, 15}, {7, 26}, {8, 16}}},
      {"short text distances",
       kShortTextDistanceTree,
       64,
       {{3, 2}, {4, 2}, {5, 5}, {6, 13}, {7, 26}, {8, 16}}},
      {"binary lengths",
       kBinaryLengthTree,
       64,
       {{1, 1},
        {3, 2},
        {4, 1},
        {5, 3},
        {6, 2},
        {7, 4},
        {8, 3},
        {9, 4},
        {10, 5},
        {11, 7},
        {12, 8},
        {13, 5},
        {14, 10},
        {15, 7},
        {16, 2}}},
      {"binary distances",
       kBinaryDistanceTree,
       64,
       {{2, 1}, {4, 2}, {5, 4}, {6, 15}, {7, 26}, {8, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    const std::vector<uint8_t> lengths = Expand(c.description, c.symbolCount, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CodesPerLength(lengths), c.codesPerLength);
    // A complete code: the sum of 2^-length is exactly 1.
    uint64_t kraft = 0;
    for (uint8_t length : lengths) kraft += uint64_t{1} << (16 - length);
    EXPECT_EQ(kraft, uint64_t{1} << 16);
  }
}

TEST(CodeTables, DescriptionsGiveKnownSymbolsTheirLengths) {
  struct Case {
    const char* what;
    const uint8_t* description;
    uint32_t symbolCount;
    uint32_t symbol;
    uint8_t length;
  };
  const Case cases[] = {
      {"blank is the shortest literal", kTextLiteralTree, 256, ' ', 4},
      {"a", kTextLiteralTree, 256, 'a', 5},
      {"e", kTextLiteralTree, 256, 'e', 5},
      {"i", kTextLiteralTree, 256, 'i', 5},
      {"l", kTextLiteralTree, 256, 'l', 5},
      {"n", kTextLiteralTree, 256, 'n', 5},
      {"o", kTextLiteralTree, 256, 'o', 5},
      {"r", kTextLiteralTree, 256, 'r', 5},
      {"s", kTextLiteralTree, 256, 's', 5},
      {"t", kTextLiteralTree, 256, 't', 5},
      {"u", kTextLiteralTree, 256, 'u', 5},
      {"capital E", kTextLiteralTree, 256, 'E', 5},
      {"carriage return", kTextLiteralTree, 256, 13, 7},
      {"literal 0", kTextLiteralTree, 256, 0, 11},
      {"literal 26", kTextLiteralTree, 256, 26, 13},
      {"literal 255", kTextLiteralTree, 256, 255, 13},
      {"text length 0", kTextLengthTree, 64, 0, 2},
      {"text length 63", kTextLengthTree, 64, 63, 6},
      {"short text length 0", kShortTextLengthTree, 64, 0, 3},
      {"short text length 1", kShortTextLengthTree, 64, 1, 2},
      {"binary length 0, the one 1-bit code", kBinaryLengthTree, 64, 0, 1},
      {"binary length 61", kBinaryLengthTree, 64, 61, 16},
      {"binary length 62", kBinaryLengthTree, 64, 62, 16},
      {"binary length 63", kBinaryLengthTree, 64, 63, 10},
      {"binary distance 0", kBinaryDistanceTree, 64, 0, 2},
      {"short text distance 8", kShortTextDistanceTree, 64, 8, 5},
      {"text distance 4", kTextDistanceTree, 64, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    EXPECT_EQ(Expand(c.description, c.symbolCount, result)[c.symbol], c.length);
  }
}

TEST(CodeTables, OnlyTheBinaryLengthsHaveCodesOf1And16Bits) {
  const uint8_t* others[] = {kTextLiteralTree,     kTextLengthTree,        kTextDistanceTree,
                             kShortTextLengthTree, kShortTextDistanceTree, kBinaryDistanceTree};
  for (const uint8_t* description : others) {
    int result = -1;
    const std::vector<uint8_t> lengths =
        Expand(description, description == kTextLiteralTree ? 256 : 64, result);
    for (uint8_t length : lengths) {
      EXPECT_NE(length, 1);
      EXPECT_NE(length, 16);
    }
  }
}

TEST(ExpandTreeDescription, RunPassingTheSymbolCountIsNotWritten) {
  const uint8_t description[] = {2, 0xF3, 0xF3};
  std::vector<uint8_t> lengths(20, 0xAA);  // room beyond the 16 symbols asked for
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), 16, description), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lengths[i], 4) << i;
  for (int i = 16; i < 20; ++i) EXPECT_EQ(lengths[i], 0xAA) << i;
}

TEST(ExpandTreeDescription, RunsEndingShortReturn4) {
  const uint8_t description[] = {1, 0xF3};
  std::vector<uint8_t> lengths(32, 0xAA);
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), 32, description), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lengths[i], 4) << i;
  for (int i = 16; i < 32; ++i) EXPECT_EQ(lengths[i], 0xAA) << i;
}

TEST(ExpandTreeDescription, CountByteIsTheNumberOfRunsItself) {
  // One run of 16 symbols of 16 bits: nibbles F, F. With a count byte read as "runs minus one"
  // the second byte would be taken for a run as well.
  const uint8_t description[] = {1, 0xFF, 0x00};
  std::vector<uint8_t> lengths(16, 0);
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), 16, description), 0);
  EXPECT_EQ(lengths, std::vector<uint8_t>(16, 16));
}

TEST(CodeTables, BaseMaskAndExtraTablesHoldTheirKnownValues) {
  EXPECT_EQ(kLengthBase2[0], 2);
  EXPECT_EQ(kLengthBase2[63], 65);
  EXPECT_EQ(kLengthBase3[0], 3);
  EXPECT_EQ(kLengthBase3[63], 66);
  EXPECT_EQ(kDistanceBase64[1], 65);
  EXPECT_EQ(kDistanceBase64[63], 4033);
  EXPECT_EQ(kDistanceBase128[1], 129);
  EXPECT_EQ(kDistanceBase128[63], 8065);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(kExtraBitsTable[i], 0) << i;
  EXPECT_EQ(kExtraBitsTable[63], 8);
  EXPECT_EQ(kMaskTable[0], 0);
  EXPECT_EQ(kMaskTable[1], 1);
  EXPECT_EQ(kMaskTable[8], 255);
  EXPECT_EQ(kMaskTable[16], 65535);
}

}  // namespace
}  // namespace morvex
