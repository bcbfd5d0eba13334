// trd_image_test.cc: the .trd reader on real images: deleted entries, duplicates, a full
// catalogue, a lower-case type, an empty disk; and images of the wrong size or with a file
// past their end.
#include "trdos/trd_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_data.h"

namespace morvex {
namespace {

std::string NameOf(const TrdosFile& file) {
  return std::string(file.name.begin(), file.name.end());
}

// Reads one of the real images under tests/data/trdos/.
struct ImageRead {
  int result = -1;
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
};
ImageRead ReadImage(const std::string& name) {
  const std::vector<uint8_t> image = testing::ReadTestData("trdos/" + name);
  ImageRead read;
  read.result = ReadTrdImage(image.data(), image.size(), read.files, read.info);
  return read;
}

uint32_t SumOf(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  return sum;
}

TEST(TrdImage, ReadsEveryFileWithItsCatalogueValues) {
  const auto [result, files, info] = ReadImage("savetrd1.trd.gz");
  ASSERT_EQ(result, kTrdosOk);
  struct Expected {
    const char* name;
    uint8_t type;
    uint16_t start, length;
    uint8_t sectors;
    uint32_t dataSum;  // sum of the data bytes, from an independent dump of the image
  };
  const Expected expected[] = {
      {"myfile1 ", 'C', 49152, 16384, 64, 500},
      {"_myfile2", 'B', 509, 509, 3, 867},
      {"myfile3 ", 'B', 508, 508, 2, 755},
      {"myfile1 ", 'C', 49152, 256, 1, 500},  // the same name again: both are kept
  };
  ASSERT_EQ(files.size(), 4u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(NameOf(files[i]), expected[i].name);
    EXPECT_EQ(files[i].type, expected[i].type);
    EXPECT_EQ(files[i].start, expected[i].start);
    EXPECT_EQ(files[i].length, expected[i].length);
    EXPECT_EQ(files[i].sectors, expected[i].sectors);
    EXPECT_EQ(files[i].data.size(), expected[i].sectors * 256u);
    EXPECT_EQ(SumOf(files[i].data), expected[i].dataSum);
  }
  EXPECT_EQ(std::string(files[1].data.begin(), files[1].data.begin() + 6), "page 6");
  EXPECT_EQ(info.fileCount, 4);
  EXPECT_EQ(info.freeSectors, 0x09AA);
  EXPECT_EQ(info.firstFreeTrack, 5);
  EXPECT_EQ(info.firstFreeSector, 6);
  EXPECT_EQ(info.diskType, 0x16);
  EXPECT_EQ(info.trdosId, 0x10);
}

TEST(TrdImage, SkipsDeletedEntries) {
  const auto [result, files, info] = ReadImage("savetrd2.trd.gz");
  ASSERT_EQ(result, kTrdosOk);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(NameOf(files[0]), "s15bug  ");
  EXPECT_EQ(files[0].sectors, 242);
  EXPECT_EQ(SumOf(files[0].data), 3002u);
  EXPECT_EQ(NameOf(files[1]), "s15     ");
  EXPECT_EQ(info.deletedCount, 1);
  EXPECT_EQ(info.fileCount, 3);
}

TEST(TrdImage, ReadsAFullCatalogueUpToTheLastSector) {
  const auto [result, files, info] = ReadImage("savetrd4.trd.gz");
  ASSERT_EQ(result, kTrdosOk);
  ASSERT_EQ(files.size(), 128u);
  EXPECT_EQ(NameOf(files[0]), "0       ");
  EXPECT_EQ(NameOf(files[127]), "127     ");
  EXPECT_EQ(files[127].sectors, 66);  // its sectors end exactly at the end of the image
  EXPECT_EQ(info.freeSectors, 0);
  EXPECT_EQ(std::string(info.label.begin(), info.label.end()), "savetrd4");
}

TEST(TrdImage, KeepsALowerCaseType) {
  const auto [result, files, info] = ReadImage("three_letter_ext.trd.gz");
  ASSERT_EQ(result, kTrdosOk);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].type, 'b');
  EXPECT_EQ(files[0].start, 8297);
  EXPECT_EQ(files[0].length, 288);
  EXPECT_EQ(std::string(files[0].data.begin(), files[0].data.begin() + 21),
            "Data at address $0000");
}

TEST(TrdImage, EmptyDiskHasNoFiles) {
  const auto [result, files, info] = ReadImage("emptytrd_label.trd.gz");
  ASSERT_EQ(result, kTrdosOk);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(info.freeSectors, 2544);
  EXPECT_EQ(std::string(info.label.begin(), info.label.end()), "ABCDEFG ");
}

TEST(TrdImage, WrongSizeIsRefused) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{655359}, std::size_t{655361}, std::size_t{327680}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> image(size, 0);
    std::vector<TrdosFile> files;
    TrdDiskInfo info;
    EXPECT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdWrongSize);
  }
}

TEST(TrdImage, FilePastTheEndOfTheImageIsRefused) {
  std::vector<uint8_t> image = testing::ReadTestData("trdos/savetrd1.trd.gz");
  ASSERT_EQ(image.size(), kTrdImageSize);
  // The fourth file (1 sector) moved to the last sector of the image fits; with 2 sectors not.
  image[3 * 16 + 14] = 15;   // first sector
  image[3 * 16 + 15] = 159;  // first track
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
  EXPECT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdosOk);
  image[3 * 16 + 13] = 2;  // sectors
  files.clear();
  EXPECT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdFileOutsideImage);
  EXPECT_TRUE(files.empty());
  image[3 * 16 + 14] = 255;  // a sector number past the track, far past the end
  image[3 * 16 + 15] = 255;
  EXPECT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdFileOutsideImage);
}

}  // namespace
}  // namespace morvex
