// trd_writer_test.cc: .trd images written here: the catalogue and disk description after a
// known set of files, real formatted images reproduced byte for byte, read-back through the
// .trd reader, and the limits of 128 files and 2544 sectors.
#include "trdos/trd_writer.h"

#include "trdos/scl_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "support/test_data.h"

namespace morvex {
namespace {

TrdosFile MakeFile(const std::string& name, uint8_t type, uint16_t start, uint16_t length,
                   uint8_t sectors, uint8_t seed) {
  TrdosFile file;
  for (std::size_t i = 0; i < kTrdosNameSize; ++i) file.name[i] = i < name.size() ? name[i] : ' ';
  file.type = type;
  file.start = start;
  file.length = length;
  file.sectors = sectors;
  file.data.resize(sectors * 256u);
  for (std::size_t i = 0; i < file.data.size(); ++i) {
    file.data[i] = static_cast<uint8_t>(seed + i % 251);  // a misplaced copy shows
  }
  return file;
}

std::array<uint8_t, 8> Label(const char (&text)[9]) {
  std::array<uint8_t, 8> label{};
  for (std::size_t i = 0; i < label.size(); ++i) label[i] = static_cast<uint8_t>(text[i]);
  return label;
}

constexpr std::size_t kInfo = 8 * 256;  // sector 8 of track 0

TEST(TrdWriter, CatalogueAndDiskInfoAfterAKnownSetOfFiles) {
  const std::vector<TrdosFile> files = {
      MakeFile("boot", 'B', 300, 296, 2, 1),
      MakeFile("empty", 'C', 0, 0, 0, 2),
      MakeFile("screen", 'C', 16384, 6912, 27, 3),
  };
  std::vector<uint8_t> image;
  ASSERT_EQ(BuildTrdImage(files, Label("MYDISK  "), image), kTrdWritten);
  ASSERT_EQ(image.size(), 655360u);

  struct Expected {
    std::vector<uint8_t> entry;  // the whole 16-byte catalogue entry
    std::size_t dataOffset;
  };
  const Expected expected[] = {
      // name, type, start, length, sectors, first sector, first track
      {{'b', 'o', 'o', 't', ' ', ' ', ' ', ' ', 'B', 0x2C, 0x01, 0x28, 0x01, 2, 0, 1}, 16 * 256},
      // no sectors: placed at the first free place, which it leaves where it was
      {{'e', 'm', 'p', 't', 'y', ' ', ' ', ' ', 'C', 0, 0, 0, 0, 0, 2, 1}, 18 * 256},
      // 27 sectors from track 1 sector 2: up to track 2 sector 12
      {{'s', 'c', 'r', 'e', 'e', 'n', ' ', ' ', 'C', 0x00, 0x40, 0x00, 0x1B, 27, 2, 1}, 18 * 256},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 16 * i, image.begin() + 16 * i + 16),
              expected[i].entry);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + expected[i].dataOffset,
                                   image.begin() + expected[i].dataOffset + files[i].data.size()),
              files[i].data);
  }
  EXPECT_EQ(image[16 * 3], 0);  // the end of the catalogue

  EXPECT_EQ(image[kInfo + 0xE1], 13);    // first free sector: 16 + 29 = 45 = track 2 sector 13
  EXPECT_EQ(image[kInfo + 0xE2], 2);     // first free track
  EXPECT_EQ(image[kInfo + 0xE3], 0x16);  // 80 tracks, 2 sides
  EXPECT_EQ(image[kInfo + 0xE4], 3);     // files
  EXPECT_EQ(ReadLittle16(&image[kInfo + 0xE5]), 2544 - 29);
  EXPECT_EQ(image[kInfo + 0xE7], 0x10);  // TR-DOS
  EXPECT_EQ(image[kInfo + 0xF4], 0);     // deleted files
  EXPECT_EQ(std::string(image.begin() + kInfo + 0xF5, image.begin() + kInfo + 0xFD), "MYDISK  ");
}

// Real disks formatted and filled by TR-DOS tools, rebuilt from the files read out of them.
TEST(TrdWriter, ReproducesRealImagesByteForByte) {
  for (const char* name : {"emptytrd_label.trd.gz", "savetrd1.trd.gz", "savetrd4.trd.gz",
                           "savetrd_basic_vars.trd.gz", "three_letter_ext.trd.gz"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> original = testing::ReadTestData(std::string("trdos/") + name);
    std::vector<TrdosFile> files;
    TrdDiskInfo info;
    ASSERT_EQ(ReadTrdImage(original.data(), original.size(), files, info), kTrdosOk);
    std::vector<uint8_t> image;
    ASSERT_EQ(BuildTrdImage(files, info.label, image), kTrdWritten);
    ASSERT_EQ(image.size(), original.size());
    std::size_t differences = 0;
    std::size_t firstDifference = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
      if (image[i] != original[i] && differences++ == 0) firstDifference = i;
    }
    EXPECT_EQ(differences, 0u) << "first at offset " << firstDifference;
  }
}

TEST(TrdWriter, ReadsBackFileForFile) {
  const std::vector<TrdosFile> files = {
      MakeFile("boot", 'B', 300, 296, 2, 1),      MakeFile("empty", 'C', 0, 0, 0, 2),
      MakeFile("big", 'C', 0, 65280, 255, 4),     MakeFile("boot", 'B', 10, 10, 1, 5),
      MakeFile("\x7F\x80\xFF", 'x', 1, 2, 16, 6),
  };
  std::vector<uint8_t> image;
  ASSERT_EQ(BuildTrdImage(files, Label("        "), image), kTrdWritten);
  std::vector<TrdosFile> read;
  TrdDiskInfo info;
  ASSERT_EQ(ReadTrdImage(image.data(), image.size(), read, info), kTrdosOk);
  ASSERT_EQ(read.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].name, files[i].name);
    EXPECT_EQ(read[i].type, files[i].type);
    EXPECT_EQ(read[i].start, files[i].start);
    EXPECT_EQ(read[i].length, files[i].length);
    EXPECT_EQ(read[i].sectors, files[i].sectors);
    EXPECT_EQ(read[i].data, files[i].data);
  }
  EXPECT_EQ(info.fileCount, 5);
  EXPECT_EQ(info.freeSectors, 2544 - 274);
}

TEST(TrdWriter, FillsTheDiskToItsLastSector) {
  // 9 files of 255 sectors and one of 249: 2544 sectors, every one.
  std::vector<TrdosFile> files(9, MakeFile("full", 'C', 0, 65280, 255, 7));
  files.push_back(MakeFile("last", 'C', 0, 249 * 256, 249, 8));
  std::vector<uint8_t> image;
  ASSERT_EQ(BuildTrdImage(files, Label("        "), image), kTrdWritten);
  EXPECT_EQ(image[kInfo + 0xE1], 0);  // the first free place is past the last track
  EXPECT_EQ(image[kInfo + 0xE2], 160);
  EXPECT_EQ(ReadLittle16(&image[kInfo + 0xE5]), 0);
  EXPECT_EQ(std::vector<uint8_t>(image.end() - 249 * 256, image.end()), files.back().data);

  files.back() = MakeFile("last", 'C', 0, 250 * 256, 250, 8);  // one sector more
  std::vector<uint8_t> untouched = {1, 2, 3};
  EXPECT_EQ(BuildTrdImage(files, Label("        "), untouched), kTrdDiskFull);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(TrdWriter, HoldsAtMost128Files) {
  std::vector<TrdosFile> files(128, MakeFile("f", 'C', 0, 256, 1, 9));
  std::vector<uint8_t> image;
  ASSERT_EQ(BuildTrdImage(files, Label("        "), image), kTrdWritten);
  EXPECT_EQ(image[kInfo + 0xE4], 128);
  EXPECT_EQ(image[127 * 16 + 14], 15);  // the last one at sector 16 + 127: track 8, sector 15
  EXPECT_EQ(image[127 * 16 + 15], 8);

  files.push_back(MakeFile("g", 'C', 0, 0, 0, 9));  // even a file of no sectors is one too many
  std::vector<uint8_t> untouched = {1, 2, 3};
  EXPECT_EQ(BuildTrdImage(files, Label("        "), untouched), kTrdTooManyFiles);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(TrdWriter, NamesThatReadAsMarksAreRefusedByBothWriters) {
  // Byte 0 would end the catalogue before the files after it; byte 1 reads as deleted.
  for (const uint8_t first : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(first));
    TrdosFile hidden;
    hidden.name.fill(' ');
    hidden.name[0] = first;
    hidden.type = 'C';
    hidden.sectors = 1;
    hidden.data.assign(256, 1);
    TrdosFile after = hidden;
    after.name[0] = 'A';
    std::array<uint8_t, 8> label;
    label.fill(' ');
    std::vector<uint8_t> image = {7};
    EXPECT_EQ(BuildTrdImage({after, hidden, after}, label, image), kTrdNameIsAMark);
    EXPECT_EQ(image, std::vector<uint8_t>{7});
    EXPECT_EQ(BuildSclContainer({after, hidden, after}, image), kSclNameIsAMark);
    EXPECT_EQ(image, std::vector<uint8_t>{7});
  }
}

}  // namespace
}  // namespace morvex
