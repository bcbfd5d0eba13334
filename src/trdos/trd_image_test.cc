// trd_image_test.cc: the .trd reader on real images: deleted entries, duplicates, a full
// catalogue, a lower-case type, an empty disk; and images of the wrong size or with a file
// past their end.
#include "trdos/trd_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// How many of a file's sectors lie past the whole sectors of an image of `size` bytes.
uint32_t SectorsPast(uint64_t offset, uint32_t sectors, uint64_t size) {
  const uint64_t end = size / 256 * 256;
  const uint64_t fileEnd = offset + uint64_t{sectors} * 256;
  if (fileEnd <= end) return 0;
  return static_cast<uint32_t>(
      std::min<uint64_t>(sectors, (fileEnd - std::max(end, offset)) / 256));
}

TEST(TrdImage, EverySizeThatHoldsTheCatalogueIsRead) {
  const std::vector<uint8_t> whole = testing::ReadTestData("trdos/savetrd1.trd.gz");
  DiskCatalogue full;
  ASSERT_EQ(ReadTrdCatalogue(whole.data(), whole.size(), full), kTrdosOk);
  struct Case {
    const char* what;
    std::size_t size;
    int expected;
  };
  const Case cases[] = {
      {"empty", 0, kTrdNoCatalogue},
      {"one byte short of the catalogue", 2303, kTrdNoCatalogue},
      {"the catalogue alone", 2304, kTrdosOk},
      {"cut inside the second file", 40 * 256, kTrdosOk},
      {"40 tracks", 327680, kTrdosOk},
      {"a partial last sector", 655359, kTrdosOk},
      {"a byte more", 655361, kTrdosOk},
      {"86 cylinders", 704512, kTrdosOk},
      {"128 cylinders", 1048576, kTrdosOk},
      {"more than 128 cylinders", 1048577, kTrdTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(whole);
    bytes.resize(c.size, 0);
    // Exactly the size: ASan sees a read past it.
    const std::unique_ptr<uint8_t[]> image(new uint8_t[std::max<std::size_t>(c.size, 1)]);
    std::copy(bytes.begin(), bytes.end(), image.get());
    DiskCatalogue catalogue;
    ASSERT_EQ(ReadTrdCatalogue(image.get(), c.size, catalogue), c.expected);
    if (c.expected != kTrdosOk) continue;
    ASSERT_EQ(catalogue.files.size(), full.files.size());
    EXPECT_EQ(catalogue.imageSectors, c.size / 256);
    for (std::size_t i = 0; i < full.files.size(); ++i) {
      const DiskFile& file = catalogue.files[i];
      SCOPED_TRACE(i);
      const uint32_t past = SectorsPast(file.offset, file.sectors, c.size);
      EXPECT_EQ(file.cutSectors, past);
      EXPECT_EQ(file.soundSectors, file.sectors - past);
      EXPECT_EQ(file.missingSectors + file.damagedSectors, 0);
      // What was read is the whole image's; what was not, zero bytes.
      const std::size_t read = std::size_t{file.sectors - past} * 256;
      EXPECT_TRUE(std::equal(file.data.begin(), file.data.begin() + static_cast<long>(read),
                             full.files[i].data.begin()));
      EXPECT_TRUE(std::all_of(file.data.begin() + static_cast<long>(read), file.data.end(),
                              [](uint8_t byte) { return byte == 0; }));
    }
  }
}

TEST(TrdImage, FilesAreFoundByTheirPlaceWhateverTheDescriptionSays) {
  std::vector<uint8_t> image = testing::ReadTestData("trdos/savetrd1.trd.gz");
  ASSERT_EQ(image.size(), kTrdImageSize);
  DiskCatalogue before;
  ASSERT_EQ(ReadTrdCatalogue(image.data(), image.size(), before), kTrdosOk);
  // A disk type of a single-sided 40-track disk, no free sectors, a first free place at 0.
  uint8_t* info = image.data() + kTrdDiskInfoOffset;
  info[kTrdDiskTypeField] = 0x19;
  info[kTrdFreeSectorsField] = info[kTrdFreeSectorsField + 1] = 0;
  info[kTrdFirstFreeSectorField] = info[kTrdFirstFreeTrackField] = 0;
  DiskCatalogue after;
  ASSERT_EQ(ReadTrdCatalogue(image.data(), image.size(), after), kTrdosOk);
  ASSERT_EQ(after.files.size(), before.files.size());
  for (std::size_t i = 0; i < after.files.size(); ++i) {
    EXPECT_EQ(after.files[i].data, before.files[i].data);
  }
}

TEST(TrdImage, BadPlacesAreCutOrMissingAndNoted) {
  std::vector<uint8_t> image = testing::ReadTestData("trdos/savetrd1.trd.gz");
  // The fourth file (1 sector) at the last sector of the image fits; with 2 sectors it is cut.
  image[3 * 16 + 14] = 15;   // first sector
  image[3 * 16 + 15] = 159;  // first track
  image[3 * 16 + 13] = 2;    // sectors
  DiskCatalogue catalogue;
  ASSERT_EQ(ReadTrdCatalogue(image.data(), image.size(), catalogue), kTrdosOk);
  EXPECT_EQ(catalogue.files[3].cutSectors, 1);
  EXPECT_EQ(SectorTrouble(catalogue.files[3]), "1 of its 2 sectors lies past the image's end");
  // Far past the end: cut whole.
  image[3 * 16 + 15] = 255;
  ASSERT_EQ(ReadTrdCatalogue(image.data(), image.size(), catalogue), kTrdosOk);
  EXPECT_EQ(catalogue.files[3].cutSectors, 2);
  // A sector number no track has: nothing of it can be read, and the note says where it was.
  image[3 * 16 + 14] = 16;
  ASSERT_EQ(ReadTrdCatalogue(image.data(), image.size(), catalogue), kTrdosOk);
  EXPECT_EQ(catalogue.files[3].missingSectors, 2);
  ASSERT_EQ(catalogue.notes.size(), 1u);
  EXPECT_EQ(catalogue.notes[0], "\"myfile1.C\": its place (track 255, sector 16) is on no disk");
  // Without the TR-DOS identifier, such a place means that track 0 is no catalogue.
  image[kTrdDiskInfoOffset + kTrdosIdField] = 0;
  EXPECT_EQ(ReadTrdCatalogue(image.data(), image.size(), catalogue), kTrdNotACatalogue);
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
  EXPECT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdNotACatalogue);
  EXPECT_TRUE(files.empty());
}

TEST(TrdImage, TextIsNoCatalogue) {
  std::string text;
  while (text.size() < 4000) text += "10 PRINT \"HELLO, WORLD\": GO TO 10\r\n";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  DiskCatalogue catalogue;
  EXPECT_EQ(ReadTrdCatalogue(bytes.data(), bytes.size(), catalogue), kTrdNotACatalogue);
}

}  // namespace
}  // namespace morvex
