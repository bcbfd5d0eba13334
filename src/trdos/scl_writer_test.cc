// scl_writer_test.cc: .scl containers written here, checked byte by byte on small known sets,
// read back by the .scl reader, and refused past 255 files.
#include "trdos/scl_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trdos/scl_container.h"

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

TEST(SclWriter, EmptyListIsSignatureCountAndSum) {
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({}, container), kSclWritten);
  // "SINCLAIR" sums to 597 = 0x255.
  const std::vector<uint8_t> expected = {'S', 'I', 'N',  'C',  'L',  'A', 'I',
                                         'R', 0,   0x55, 0x02, 0x00, 0x00};
  EXPECT_EQ(container, expected);
}

TEST(SclWriter, LaysOutOneFileByteForByte) {
  TrdosFile file = MakeFile("A", 'C', 0x8000, 0x0100, 1, 0);
  file.data.assign(256, 0x01);
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({file}, container), kSclWritten);
  ASSERT_EQ(container.size(), 8 + 1 + 14 + 256 + 4u);
  EXPECT_EQ(std::string(container.begin(), container.begin() + 8), "SINCLAIR");
  EXPECT_EQ(container[8], 1);  // file count
  const std::vector<uint8_t> entry(container.begin() + 9, container.begin() + 23);
  const std::vector<uint8_t> expectedEntry = {'A',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ',  // name
                                              'C',                                       // type
                                              0x00, 0x80,                                // start
                                              0x00, 0x01,                                // length
                                              1};                                        // sectors
  EXPECT_EQ(entry, expectedEntry);
  EXPECT_EQ(std::vector<uint8_t>(container.begin() + 23, container.begin() + 279),
            std::vector<uint8_t>(256, 0x01));
  // 597 (signature) + 1 (count) + 486 (entry) + 256 (data) = 1340 = 0x53C.
  EXPECT_EQ(std::vector<uint8_t>(container.end() - 4, container.end()),
            (std::vector<uint8_t>{0x3C, 0x05, 0x00, 0x00}));
}

TEST(SclWriter, ReadsBackFileForFile) {
  const std::vector<TrdosFile> files = {
      MakeFile("boot", 'B', 300, 296, 2, 1),
      MakeFile("empty", 'C', 0, 0, 0, 2),  // no sectors: an entry and no data
      MakeFile("screen", 'C', 16384, 6912, 27, 3),
      MakeFile("big", 'C', 0, 65280, 255, 4),
      MakeFile("boot", 'B', 10, 10, 1, 5),  // the same name again is kept
      MakeFile("\x7F\x80\xFF", 'x', 1, 2, 1, 6),
  };
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer(files, container), kSclWritten);
  EXPECT_EQ(container.size(), SclContainerSize(files));
  const std::vector<uint8_t> exact(container);  // a heap copy of exactly its size
  std::vector<TrdosFile> read;
  ASSERT_EQ(ReadSclContainer(exact.data(), exact.size(), read), kTrdosOk);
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
}

TEST(SclWriter, FillsAShortRecordWithZeroBytes) {
  TrdosFile file = MakeFile("short", 'C', 0, 300, 2, 0);
  file.data.assign(300, 0xAB);  // fewer bytes than its two sectors
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({file}, container), kSclWritten);
  std::vector<TrdosFile> read;
  ASSERT_EQ(ReadSclContainer(container.data(), container.size(), read), kTrdosOk);
  ASSERT_EQ(read.size(), 1u);
  std::vector<uint8_t> expected(512, 0);
  std::fill(expected.begin(), expected.begin() + 300, 0xAB);
  EXPECT_EQ(read[0].data, expected);
}

TEST(SclWriter, HoldsAtMost255Files) {
  std::vector<TrdosFile> files(255, MakeFile("f", 'C', 0, 256, 1, 9));
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer(files, container), kSclWritten);
  EXPECT_EQ(container[8], 255);

  files.push_back(files.back());
  std::vector<uint8_t> untouched = {1, 2, 3};
  EXPECT_EQ(BuildSclContainer(files, untouched), kSclTooManyFiles);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace morvex
