// hobeta_file_test.cc: reading TR-DOS files out of Hobeta files, good and damaged.
#include "trdos/hobeta_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/test_data.h"

namespace morvex {
namespace {

// A Hobeta file of `sectors` sectors, each data byte its offset modulo 251 so that a misplaced
// copy shows.
std::vector<uint8_t> MakeHobeta(const std::string& name, uint8_t type, uint16_t start,
                                uint16_t length, uint8_t sectors) {
  testing::HobetaFile file;
  file.name = name;
  file.type = type;
  file.start = start;
  file.length = length;
  file.sectors = sectors;
  for (uint32_t i = 0; i < sectors * 256u; ++i) file.data.push_back(static_cast<uint8_t>(i % 251));
  return testing::HobetaBytes(file);
}

TEST(HobetaFile, ReadsCatalogueValuesAndData) {
  const std::vector<uint8_t> bytes = MakeHobeta("hello", 'C', 32768, 6912, 27);
  ASSERT_EQ(bytes[15], 0xD6);  // the known checksum of this header, 0x70D6
  ASSERT_EQ(bytes[16], 0x70);
  TrdosFile file;
  ASSERT_EQ(ReadHobetaFile(bytes.data(), bytes.size(), file), kTrdosOk);
  EXPECT_EQ(std::string(file.name.begin(), file.name.end()), "hello   ");
  EXPECT_EQ(file.type, 'C');
  EXPECT_EQ(file.start, 32768);
  EXPECT_EQ(file.length, 6912);
  EXPECT_EQ(file.sectors, 27);
  EXPECT_EQ(file.data, std::vector<uint8_t>(bytes.begin() + 17, bytes.end()));
}

TEST(HobetaFile, ZeroSectorFileIsTheHeaderAlone) {
  const std::vector<uint8_t> bytes = MakeHobeta("EMPTY", 'C', 0, 0, 0);
  ASSERT_EQ(bytes.size(), 17u);
  TrdosFile file;
  ASSERT_EQ(ReadHobetaFile(bytes.data(), bytes.size(), file), kTrdosOk);
  EXPECT_EQ(file.sectors, 0);
  EXPECT_TRUE(file.data.empty());
}

TEST(HobetaFile, RealBrokenHeaderIsRefusedForItsChecksum) {
  // A real file whose checksum field is 0 (and whose size is wrong too: the checksum decides).
  const std::vector<uint8_t> bytes = testing::ReadTestData("trdos/inchob.$c");
  ASSERT_EQ(bytes.size(), 288u);
  TrdosFile file;
  EXPECT_EQ(ReadHobetaFile(bytes.data(), bytes.size(), file), kHobetaBadChecksum);
}

TEST(HobetaFile, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
  };
  std::vector<Case> cases;
  cases.push_back({"16 bytes", std::vector<uint8_t>(16, 0), kHobetaTooShort});
  std::vector<uint8_t> flipped = MakeHobeta("GAME", 'B', 100, 96, 1);
  flipped[3] ^= 1;
  cases.push_back({"a name byte changed", flipped, kHobetaBadChecksum});
  std::vector<uint8_t> zeroByte = MakeHobeta("GAME", 'B', 100, 96, 1);
  zeroByte[13] = 1;  // sum grows by 1...
  zeroByte[14] = 0;  // ...and shrinks by 1: the checksum still matches
  cases.push_back({"byte 13 not zero", zeroByte, kHobetaBadSectorField});
  std::vector<uint8_t> shortData = MakeHobeta("GAME", 'C', 0, 512, 2);
  shortData.pop_back();
  cases.push_back({"one data byte missing", shortData, kHobetaSizeMismatch});
  std::vector<uint8_t> longData = MakeHobeta("GAME", 'C', 0, 512, 2);
  longData.push_back(0);
  cases.push_back({"one data byte too many", longData, kHobetaSizeMismatch});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrdosFile file;
    file.type = 'X';
    EXPECT_EQ(ReadHobetaFile(c.bytes.data(), c.bytes.size(), file), c.expected);
    EXPECT_EQ(file.type, 'X');  // untouched on failure
    EXPECT_NE(std::string(TrdosErrorMessage(c.expected)), "unknown error");
  }
}

}  // namespace
}  // namespace morvex
