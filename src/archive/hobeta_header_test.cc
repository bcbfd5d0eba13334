// Tests of the Hobeta checksum and of the rules a volume must pass before its bytes are used.
#include "archive/hobeta_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "support/archive_builder.h"

namespace morvex {
namespace {

using testing::HobetaBytes;
using testing::HobetaFile;

TEST(HobetaChecksum, MatchesKnownHeaders) {
  struct Case {
    const char* what;
    std::array<uint8_t, 15> header;
    uint16_t expected;
  };
  const Case cases[] = {
      {"all zero", {}, 0x0069},
      // hello, type C, start 32768, length 6912, 27 sectors: S = 877
      {"code file hello",
       {'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', 'C', 0x00, 0x80, 0x00, 0x1B, 0, 27},
       0x70D6},
      // S = 15 x 255 = 3825: 3825 x 257 + 105 wraps at 16 bits to 90
      {"all ones",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       0x005A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto header = std::make_unique<uint8_t[]>(15);
    std::copy(c.header.begin(), c.header.end(), header.get());
    EXPECT_EQ(HobetaChecksum(header.get()), c.expected);
  }
}

TEST(HobetaChecksum, IsStoredLowByteFirst) {
  uint8_t header[17] = {'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', 'C', 0x00, 0x80, 0x00, 0x1B, 0, 27};
  StoreHobetaChecksum(header);
  EXPECT_EQ(header[15], 0xD6);
  EXPECT_EQ(header[16], 0x70);
  uint8_t zeros[17] = {};
  StoreHobetaChecksum(zeros);
  EXPECT_EQ(zeros[15], 0x69);
  EXPECT_EQ(zeros[16], 0x00);
}

TEST(CheckVolumeHeader, SizeRuleComesFirstAndNeedsNoHeader) {
  // A size that fails is decided without the header: it is not even there.
  for (const uint64_t size : {uint64_t{0}, uint64_t{17}, uint64_t{272}, uint64_t{274},
                              uint64_t{17 + 256 * 257}, uint64_t{65554},
                              // 2^32 + 273 must not pass as 273 by wrapping
                              (uint64_t{1} << 32) + 273}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(CheckVolumeSize(size), 2);
    EXPECT_EQ(CheckVolumeHeader(size, nullptr), 2);
  }
  for (const uint64_t size : {uint64_t{273}, uint64_t{529}, uint64_t{65297}, uint64_t{65553}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(CheckVolumeSize(size), 0);
  }
}

TEST(CheckVolumeHeader, AppliesTheRulesInOrder) {
  struct Case {
    const char* what;
    uint64_t fileSize;
    HobetaFile header;  // only its 17 header bytes are used
    int expected;
  };
  // Fields: name, type, start, length, zero, sectors, checksum (unset: right).
  const Case cases[] = {
      {"one sector, length 1", 273, {"A", 'Z', 0, 1, 0, 1, {}, {}, -1}, 0},
      {"one sector, length 256", 273, {"A", 'Z', 0, 256, 0, 1, {}, {}, -1}, 0},
      {"one sector, length 0", 273, {"A", 'Z', 0, 0, 0, 1, {}, {}, -1}, 6},
      {"one sector, length 257", 273, {"A", 'Z', 0, 257, 0, 1, {}, {}, -1}, 6},
      {"one sector, length 65535", 273, {"A", 'Z', 0, 65535, 0, 1, {}, {}, -1}, 6},
      {"two sectors, length 256", 529, {"A", 'Z', 0, 256, 0, 2, {}, {}, -1}, 6},
      {"two sectors, length 257", 529, {"A", 'Z', 0, 257, 0, 2, {}, {}, -1}, 0},
      {"two sectors, length 512", 529, {"A", 'Z', 0, 512, 0, 2, {}, {}, -1}, 0},
      {"two sectors, length 513", 529, {"A", 'Z', 0, 513, 0, 2, {}, {}, -1}, 6},
      {"full, length 65280", 65297, {"A", 'Z', 0, 65280, 0, 255, {}, {}, -1}, 0},
      {"full, length 65025", 65297, {"A", 'Z', 0, 65025, 0, 255, {}, {}, -1}, 0},
      {"full, length 65024", 65297, {"A", 'Z', 0, 65024, 0, 255, {}, {}, -1}, 6},
      {"full, length 65281", 65297, {"A", 'Z', 0, 65281, 0, 255, {}, {}, -1}, 6},
      {"wrong checksum", 273, {"A", 'Z', 0, 1, 0, 1, 0x1234, {}, -1}, 2},
      {"checksum bytes swapped", 273, {"", 0, 0, 1, 0, 1, 0x6B03, {}, -1}, 2},
      {"byte 13 set, sectors right", 273, {"A", 'Z', 0, 1, 1, 1, {}, {}, -1}, 2},
      {"sectors one too many", 273, {"A", 'Z', 0, 1, 0, 2, {}, {}, -1}, 2},
      {"sectors one too few", 529, {"A", 'Z', 0, 257, 0, 1, {}, {}, -1}, 2},
      // 256 sectors cannot be said in one byte; the size rule alone lets it through
      {"256 sectors, byte 0", 65553, {"A", 'Z', 0, 65280, 0, 0, {}, {}, -1}, 2},
      {"256 sectors, byte 13 = 1", 65553, {"A", 'Z', 0, 65280, 1, 0, {}, {}, -1}, 2},
      {"bad checksum and bad length", 273, {"A", 'Z', 0, 0, 0, 1, 0x0000, {}, -1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = HobetaBytes(c.header);
    auto header = std::make_unique<uint8_t[]>(17);
    std::copy(bytes.begin(), bytes.begin() + 17, header.get());
    EXPECT_EQ(CheckVolumeHeader(c.fileSize, header.get()), c.expected);
  }
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

TEST(WriteHobetaHeader, LaysOutTheValuesAsTheTestFixturesDoAndReadsThemBack) {
  struct Case {
    const char* what;
    const char* name;
    uint8_t type;
    uint16_t start;
    uint16_t length;
    uint8_t sectors;
  };
  const Case cases[] = {
      {"code file hello", "hello", 'C', 32768, 6912, 27},
      {"no sector", "EMPTY", 'B', 0, 0, 0},
      // A writer tests no volume rule: a length outside the last sector is written as it comes.
      {"length outside the last sector", "ODD", 'C', 0, 10, 3},
      {"unprintable bytes stay raw", "\x01\x7F\xFF", 0x1F, 0xFFFF, 0xFFFF, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HobetaFile fixture;
    fixture.name = c.name;
    fixture.type = c.type;
    fixture.start = c.start;
    fixture.length = c.length;
    fixture.sectors = c.sectors;
    fixture.data.assign(256u * c.sectors, 0);
    const std::vector<uint8_t> expected = HobetaBytes(fixture);
    CatalogueValues values;
    values.name.fill(' ');
    std::copy(c.name, c.name + std::strlen(c.name), values.name.begin());
    values.type = c.type;
    values.start = c.start;
    values.length = c.length;
    values.sectors = c.sectors;
    auto header = std::make_unique<uint8_t[]>(kHobetaHeaderSize);
    WriteHobetaHeader(values, header.get());
    EXPECT_EQ(std::vector<uint8_t>(header.get(), header.get() + kHobetaHeaderSize),
              std::vector<uint8_t>(expected.begin(), expected.begin() + kHobetaHeaderSize));
    CatalogueValues back;
    LoadHobetaValues(header.get(), back);
    EXPECT_EQ(back.name, values.name);
    EXPECT_EQ(back.type, values.type);
    EXPECT_EQ(back.start, values.start);
    EXPECT_EQ(back.length, values.length);
    EXPECT_EQ(back.sectors, values.sectors);
  }
}

}  // namespace
}  // namespace morvex
