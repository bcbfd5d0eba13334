// Tests of the input kinds: each kind's size bound is the size of its largest valid file, and
// each kind's bytes go to its own reader.
#include "trdos/input_kind.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/hobeta_header.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

TrdosFile FullFile() {
  TrdosFile file;
  file.name.fill('F');
  file.type = 'C';
  file.length = kMaxFileBytes;
  file.sectors = kMaxSectors;
  file.data.assign(kMaxFileBytes, 0x5A);
  return file;
}

TEST(InputKind, LargestFileOfEachKindIsItsLargestValidFile) {
  // A Hobeta file of 255 sectors.
  std::vector<uint8_t> hobeta(kHobetaHeaderSize);
  WriteHobetaHeader(FullFile(), hobeta.data());
  hobeta.resize(kHobetaHeaderSize + kMaxFileBytes, 0x5A);
  EXPECT_EQ(LargestFileOfKind(InputKind::Hobeta), hobeta.size());
  std::vector<TrdosFile> files;
  ASSERT_EQ(ReadTrdosFiles(InputKind::Hobeta, hobeta.data(), hobeta.size(), files), kTrdosOk);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].data, FullFile().data);

  // A .trd image is always one size.
  std::vector<uint8_t> image;
  ASSERT_EQ(BuildTrdImage({FullFile()}, FullFile().name, image), kTrdWritten);
  EXPECT_EQ(LargestFileOfKind(InputKind::TrdImage), image.size());
  files.clear();
  ASSERT_EQ(ReadTrdosFiles(InputKind::TrdImage, image.data(), image.size(), files), kTrdosOk);
  EXPECT_EQ(files.size(), 1u);

  // An .scl container of as many files of as many sectors as it can count.
  TrdosFile catalogueOnly = FullFile();
  catalogueOnly.data.clear();  // the size needs only the sector counts
  EXPECT_EQ(LargestFileOfKind(InputKind::SclContainer),
            SclContainerSize(std::vector<TrdosFile>(kSclMaxFiles, catalogueOnly)));
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({FullFile(), FullFile()}, container), kSclWritten);
  files.clear();
  ASSERT_EQ(ReadTrdosFiles(InputKind::SclContainer, container.data(), container.size(), files),
            kTrdosOk);
  EXPECT_EQ(files.size(), 2u);
}

TEST(InputKind, EachKindIsReadByItsOwnReader) {
  std::vector<uint8_t> container;
  ASSERT_EQ(BuildSclContainer({FullFile()}, container), kSclWritten);
  std::vector<TrdosFile> files;
  EXPECT_EQ(ReadTrdosFiles(InputKind::Hobeta, container.data(), container.size(), files),
            kHobetaBadChecksum);
  EXPECT_EQ(ReadTrdosFiles(InputKind::TrdImage, container.data(), container.size(), files),
            kTrdWrongSize);
  // Raw data carry no catalogue: nothing comes out of them, and that is no error.
  EXPECT_EQ(ReadTrdosFiles(InputKind::Raw, container.data(), container.size(), files), kTrdosOk);
  EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace morvex
