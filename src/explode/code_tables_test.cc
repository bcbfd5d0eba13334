// Tests of the built-in code descriptions and their expansion into code lengths.
#include "explode/code_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace morvex {
namespace {

// Pins the built-in code descriptions and the tables beside them to known values, so that a
// changed byte shows up as a failed test. Expand runs a description into a fresh vector and hands
// back the result code; the tests then compare the lengths, first by how many codes each length
// has and then symbol by symbol. Small handmade descriptions cover the edges of the expansion: a
// run too many, a run too few and the meaning of the count byte. The last test checks the computed
// base, extra-bit and mask tables at their ends.
std::vector<uint8_t> Expand(const uint8_t* description, uint32_t symbolCount, int& result) {
  std::vector<uint8_t> lengths(symbolCount, 0);
  result = ExpandTreeDescription(lengths.data(), symbolCount, description);
  return lengths;
}

// Only lengths that occur become keys, so comparing two of these maps also proves that no
// unexpected length is present.
std::map<int, int> CodesPerLength(const std::vector<uint8_t>& lengths) {
  std::map<int, int> counts;
  for (uint8_t length : lengths) ++counts[length];
  return counts;
}

// Counts alone can't tell which symbol has which length: the two text length trees have the same
// counts here and differ only in the order of their first symbols. The next test covers the order.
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
    // Starts at a value the expansion never returns, so it can't pass for success.
    int result = -1;
    const std::vector<uint8_t> lengths = Expand(c.description, c.symbolCount, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CodesPerLength(lengths), c.codesPerLength);
    // A complete code: the sum of 2^-length is exactly 1.
    uint64_t kraft = 0;
    // Each code is weighed in units of 2^-16, which keeps the sum in whole numbers because no
    // length exceeds 16. For the binary distances: 1 * 16384 + 2 * 4096 + 4 * 2048 + 15 * 1024 +
    // 26 * 512 + 16 * 256 = 65536. A symbol left at length 0 would add 65536 by itself and spoil
    // the total.
    for (uint8_t length : lengths) kraft += uint64_t{1} << (16 - length);
    EXPECT_EQ(kraft, uint64_t{1} << 16);
  }
}

TEST(CodeTables, EachDescriptionGivesEverySymbolItsKnownLength) {
  // Ranges of symbols, first and last included, with their code length in bits.
  struct Range {
    // The ranges of a case must be in order and without gaps, because the expected lengths are
    // built by appending them one after another. They need not match the runs of the description:
    // symbols 22 to 47 are 26 of one length, more than the 16 a single run can hold.
    uint32_t first;
    uint32_t last;
    uint8_t length;
  };
  struct Case {
    const char* what;
    const uint8_t* description;
    uint32_t symbolCount;
    std::vector<Range> ranges;
  };
  const Case cases[] = {
      {"kTextLiteralTree",
       kTextLiteralTree,
       256,
       {{0, 0, 11},     {1, 8, 12},     {9, 9, 8},      {10, 10, 7},    {11, 12, 12},
        {13, 13, 7},    {14, 25, 12},   {26, 26, 13},   {27, 31, 12},   {32, 32, 4},
        {33, 33, 10},   {34, 34, 8},    {35, 35, 12},   {36, 36, 10},   {37, 37, 12},
        {38, 38, 10},   {39, 39, 8},    {40, 41, 7},    {42, 42, 8},    {43, 43, 9},
        {44, 44, 7},    {45, 45, 6},    {46, 46, 7},    {47, 47, 8},    {48, 48, 7},
        {49, 49, 6},    {50, 53, 7},    {54, 54, 8},    {55, 56, 7},    {57, 58, 8},
        {59, 59, 12},   {60, 60, 11},   {61, 61, 7},    {62, 62, 9},    {63, 63, 11},
        {64, 64, 12},   {65, 65, 6},    {66, 66, 7},    {67, 68, 6},    {69, 69, 5},
        {70, 70, 7},    {71, 72, 8},    {73, 73, 6},    {74, 74, 11},   {75, 75, 9},
        {76, 76, 6},    {77, 77, 7},    {78, 79, 6},    {80, 80, 7},    {81, 81, 11},
        {82, 84, 6},    {85, 85, 7},    {86, 86, 9},    {87, 87, 8},    {88, 89, 9},
        {90, 90, 11},   {91, 91, 8},    {92, 92, 11},   {93, 93, 9},    {94, 94, 12},
        {95, 95, 8},    {96, 96, 12},   {97, 97, 5},    {98, 100, 6},   {101, 101, 5},
        {102, 104, 6},  {105, 105, 5},  {106, 106, 11}, {107, 107, 7},  {108, 108, 5},
        {109, 109, 6},  {110, 111, 5},  {112, 112, 6},  {113, 113, 10}, {114, 117, 5},
        {118, 118, 8},  {119, 119, 7},  {120, 121, 8},  {122, 122, 10}, {123, 124, 11},
        {125, 127, 12}, {128, 175, 13}, {176, 223, 12}, {224, 224, 13}, {225, 225, 12},
        {226, 228, 13}, {229, 229, 12}, {230, 232, 13}, {233, 233, 12}, {234, 237, 13},
        {238, 238, 12}, {239, 241, 13}, {242, 244, 12}, {245, 255, 13}}},
      {"kTextLengthTree",
       kTextLengthTree,
       64,
       {{0, 0, 2},
        {1, 3, 3},
        {4, 6, 4},
        {7, 8, 5},
        {9, 10, 6},
        {11, 14, 7},
        {15, 18, 8},
        {19, 25, 9},
        {26, 34, 10},
        {35, 44, 11},
        {45, 58, 12},
        {59, 62, 13},
        {63, 63, 6}}},
      {"kTextDistanceTree",
       kTextDistanceTree,
       64,
       {{0, 1, 3}, {2, 4, 4}, {5, 6, 5}, {7, 21, 6}, {22, 47, 7}, {48, 63, 8}}},
      {"kShortTextLengthTree",
       kShortTextLengthTree,
       64,
       {{0, 0, 3},
        {1, 1, 2},
        {2, 3, 3},
        {4, 6, 4},
        {7, 8, 5},
        {9, 10, 6},
        {11, 14, 7},
        {15, 18, 8},
        {19, 25, 9},
        {26, 34, 10},
        {35, 44, 11},
        {45, 58, 12},
        {59, 62, 13},
        {63, 63, 6}}},
      {"kShortTextDistanceTree",
       kShortTextDistanceTree,
       64,
       {{0, 1, 3}, {2, 3, 4}, {4, 8, 5}, {9, 21, 6}, {22, 47, 7}, {48, 63, 8}}},
      {"kBinaryLengthTree",
       kBinaryLengthTree,
       64,
       {{0, 0, 1},
        {1, 2, 3},
        {3, 3, 4},
        {4, 6, 5},
        {7, 8, 6},
        {9, 12, 7},
        {13, 15, 8},
        {16, 19, 9},
        {20, 23, 10},
        {24, 30, 11},
        {31, 38, 12},
        {39, 43, 13},
        {44, 53, 14},
        {54, 60, 15},
        {61, 62, 16},
        {63, 63, 10}}},
      {"kBinaryDistanceTree",
       kBinaryDistanceTree,
       64,
       {{0, 0, 2}, {1, 2, 4}, {3, 6, 5}, {7, 21, 6}, {22, 47, 7}, {48, 63, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    const std::vector<uint8_t> lengths = Expand(c.description, c.symbolCount, result);
    // An assertion rather than an expectation: after a failed expansion the lengths are
    // incomplete, and comparing them would only add noise.
    ASSERT_EQ(result, 0);
    std::vector<uint8_t> expected;
    // Both ends count, so {1, 8, 12} appends 8 - 1 + 1 = 8 entries of 12.
    for (const Range& range : c.ranges)
      expected.insert(expected.end(), range.last - range.first + 1, range.length);
    // The vectors' sizes are compared too, so a range missing from the end of a case fails as
    // well.
    EXPECT_EQ(lengths, expected);
  }
}

TEST(CodeTables, OnlyTheBinaryLengthsHaveCodesOf1And16Bits) {
  // The binary length tree is left out on purpose: by the cases above it has one code of 1 bit and
  // two of 16.
  const uint8_t* others[] = {kTextLiteralTree,     kTextLengthTree,        kTextDistanceTree,
                             kShortTextLengthTree, kShortTextDistanceTree, kBinaryDistanceTree};
  for (const uint8_t* description : others) {
    int result = -1;
    // The literal tree is recognised by its address, being the only one here with 256 symbols.
    const std::vector<uint8_t> lengths =
        Expand(description, description == kTextLiteralTree ? 256 : 64, result);
    for (uint8_t length : lengths) {
      EXPECT_NE(length, 1);
      EXPECT_NE(length, 16);
    }
  }
}

TEST(ExpandTreeDescription, RunPassingTheSymbolCountIsNotWritten) {
  // 0xF3 is a run of 15 + 1 = 16 symbols of 3 + 1 = 4 bits. The first run fills the 16 symbols
  // exactly; the second would reach 32 and is refused before anything of it is written.
  const uint8_t description[] = {2, 0xF3, 0xF3};
  std::vector<uint8_t> lengths(20, 0xAA);  // room beyond the 16 symbols asked for
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), 16, description), 4);
  // This 4 is a code length, unlike the result code 4 above. The run before the refused one stays
  // written, so a failed call still changes the buffer.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lengths[i], 4) << i;
  for (int i = 16; i < 20; ++i) EXPECT_EQ(lengths[i], 0xAA) << i;
}

TEST(ExpandTreeDescription, RunsEndingShortReturn4) {
  // One run covers 16 of the 32 symbols asked for. Nothing is overrun, yet the result is the same
  // 4 as for too many symbols, so a caller can't tell the two apart.
  const uint8_t description[] = {1, 0xF3};
  std::vector<uint8_t> lengths(32, 0xAA);
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), 32, description), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lengths[i], 4) << i;
  // 0xAA lies far above the longest length, 16, so an untouched entry can't be mistaken for a
  // written one. The uncovered symbols are not cleared, either.
  for (int i = 16; i < 32; ++i) EXPECT_EQ(lengths[i], 0xAA) << i;
}

TEST(ExpandTreeDescription, CountByteIsTheNumberOfRunsItself) {
  // One run of 16 symbols of 16 bits: nibbles F, F. With a count byte read as "runs minus one"
  // the second byte would be taken for a run as well.
  const uint8_t description[] = {1, 0xFF, 0x00};
  std::vector<uint8_t> lengths(16, 0);
  // Were 0x00 taken as a second run, it would add a symbol, 16 + 1 > 16, and the result would be
  // 4.
  EXPECT_EQ(ExpandTreeDescription(lengths.data(), 16, description), 0);
  // The parentheses matter: sixteen entries of value 16, where braces would make a list of two.
  EXPECT_EQ(lengths, std::vector<uint8_t>(16, 16));
}

TEST(CodeTables, BaseMaskAndExtraTablesHoldTheirKnownValues) {
  EXPECT_EQ(kLengthBase2[0], 2);
  EXPECT_EQ(kLengthBase2[63], 65);
  EXPECT_EQ(kLengthBase3[0], 3);
  EXPECT_EQ(kLengthBase3[63], 66);
  EXPECT_EQ(kDistanceBase64[1], 65);
  // 1 + 63 * 64 = 4033. With the largest 6 low bits, 63, that makes a distance of 4096; the 128
  // table gives 8065 + 127 = 8192 with 7 low bits.
  EXPECT_EQ(kDistanceBase64[63], 4033);
  EXPECT_EQ(kDistanceBase128[1], 129);
  EXPECT_EQ(kDistanceBase128[63], 8065);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(kExtraBitsTable[i], 0) << i;
  // Only the last length symbol takes extra bits. Eight of them add up to 255, so the longest
  // match is 65 + 255 = 320 or 66 + 255 = 321, depending on the base table.
  EXPECT_EQ(kExtraBitsTable[63], 8);
  EXPECT_EQ(kMaskTable[0], 0);
  EXPECT_EQ(kMaskTable[1], 1);
  EXPECT_EQ(kMaskTable[8], 255);
  // The last entry is the largest value that 16 bits can hold, so the table could not go on to 17
  // bits in this type.
  EXPECT_EQ(kMaskTable[16], 65535);
}

}  // namespace
}  // namespace morvex
