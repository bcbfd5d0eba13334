// Tests of the C interface's archives on disk images: the sets an image holds, and each opened
// as the same volumes held as Hobeta files open, with the same report.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "morvex/morvex.h"
#include "support/archive_builder.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex::testing {
namespace {

TrdosFile FileOf(const Volume& volume) {
  const std::vector<uint8_t> bytes = HobetaBytes(volume.file);
  TrdosFile file;
  EXPECT_EQ(ReadHobetaFile(bytes.data(), bytes.size(), file), kTrdosOk);
  return file;
}

std::string TestText(morvex_archive* archive) {
  const char* text = nullptr;
  size_t length = 0;
  (void)morvex_test_text(archive, 0, &text, &length);
  return std::string(text, length);
}

TEST(ImageApi, SetsOnAnImageOpenAsTheirVolumesDo) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < 2; ++i) {
    entries.push_back(StoredEntry("BIG" + std::to_string(i), 'C', SampleBytes(50000, i + 1)));
  }
  const std::vector<Volume> set = VolumeSet("GAMES", StreamBytes(entries), "GAMES");
  const std::vector<Volume> single =
      SingleArchive("NOTE", StreamBytes({StoredEntry("N", 'C', SampleBytes(300, 5))}), "NOTE");
  ASSERT_EQ(set.size(), 2u);
  // A later volume alone, then the set, then the single archive.
  const std::vector<TrdosFile> files = {FileOf(set[1]), FileOf(set[0]), FileOf(set[1]),
                                        FileOf(single[0])};
  std::vector<uint8_t> trd;
  std::array<uint8_t, 8> label;
  label.fill(' ');
  ASSERT_EQ(BuildTrdImage(files, label, trd), kTrdWritten);
  std::vector<uint8_t> scl;
  ASSERT_EQ(BuildSclContainer(files, scl), kSclWritten);

  std::vector<std::vector<uint8_t>> volumeBytes;
  std::vector<morvex_volume> volumes;
  for (const Volume& volume : set) volumeBytes.push_back(HobetaBytes(volume.file));
  for (std::size_t i = 0; i < set.size(); ++i) {
    volumes.push_back({set[i].fileName.c_str(), volumeBytes[i].data(), volumeBytes[i].size()});
  }
  morvex_archive* fromFiles = nullptr;
  ASSERT_EQ(morvex_open_memory(volumes.data(), volumes.size(), nullptr, &fromFiles), MORVEX_OK);
  const std::string expected = TestText(fromFiles);
  morvex_close(fromFiles);
  EXPECT_NE(expected.find("Testing: BIG1"), std::string::npos) << expected;

  for (const auto& [kind, image] :
       {std::make_pair(MORVEX_IMAGE_TRD, trd), std::make_pair(MORVEX_IMAGE_SCL, scl)}) {
    SCOPED_TRACE(kind);
    uint32_t count = 0;
    ASSERT_EQ(morvex_image_archives(image.data(), image.size(), kind, &count), MORVEX_OK);
    EXPECT_EQ(count, 3u);
    morvex_archive* archive = nullptr;
    ASSERT_EQ(morvex_open_image(image.data(), image.size(), kind, 1, &archive), MORVEX_OK);
    EXPECT_EQ(TestText(archive), expected);
    morvex_close(archive);
    // The lone later volume has no volume 0.
    ASSERT_EQ(morvex_open_image(image.data(), image.size(), kind, 0, &archive),
              MORVEX_CANT_OPEN_ARCHIVE);
    EXPECT_STREQ(morvex_error_text(archive), "can't open archive ********.$Z0");
    morvex_close(archive);
    archive = nullptr;
    EXPECT_EQ(morvex_open_image(image.data(), image.size(), kind, 3, &archive), MORVEX_END);
    EXPECT_EQ(archive, nullptr);
  }
  uint32_t count = 7;
  // Short of its catalogue: no image.
  EXPECT_EQ(morvex_image_archives(trd.data(), 2303, MORVEX_IMAGE_TRD, &count), MORVEX_BAD_IMAGE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(
      morvex_image_archives(trd.data(), trd.size(), static_cast<morvex_image_kind>(5), &count),
      MORVEX_INVALID_ARGUMENT);
}

TEST(ImageApi, ASetOverTwoImagesOpensAsItsVolumesDo) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < 2; ++i) {
    entries.push_back(StoredEntry("BIG" + std::to_string(i), 'C', SampleBytes(50000, i + 1)));
  }
  const std::vector<Volume> set = VolumeSet("GAMES", StreamBytes(entries), "GAMES");
  const std::vector<Volume> single =
      SingleArchive("NOTE", StreamBytes({StoredEntry("N", 'C', SampleBytes(300, 5))}), "NOTE");
  ASSERT_EQ(set.size(), 2u);
  std::array<uint8_t, 8> label;
  label.fill(' ');
  // Disk 1: a single archive, then the set's first volume; disk 2: its second volume.
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  ASSERT_EQ(BuildTrdImage({FileOf(single[0]), FileOf(set[0])}, label, first), kTrdWritten);
  ASSERT_EQ(BuildTrdImage({FileOf(set[1])}, label, second), kTrdWritten);
  std::vector<std::vector<uint8_t>> volumeBytes;
  std::vector<morvex_volume> volumes;
  for (const Volume& volume : set) volumeBytes.push_back(HobetaBytes(volume.file));
  for (std::size_t i = 0; i < set.size(); ++i) {
    volumes.push_back({set[i].fileName.c_str(), volumeBytes[i].data(), volumeBytes[i].size()});
  }
  morvex_archive* fromFiles = nullptr;
  ASSERT_EQ(morvex_open_memory(volumes.data(), volumes.size(), nullptr, &fromFiles), MORVEX_OK);
  const std::string expected = TestText(fromFiles);
  morvex_close(fromFiles);

  const morvex_volume images[] = {{"disk1.trd", first.data(), first.size()},
                                  {"disk2.trd", second.data(), second.size()}};
  uint32_t sets = 0;
  ASSERT_EQ(morvex_images_archives(images, 2, &sets), MORVEX_OK);
  EXPECT_EQ(sets, 2u);
  morvex_archive* archive = nullptr;
  ASSERT_EQ(morvex_open_images(images, 2, 1, &archive), MORVEX_OK);
  EXPECT_EQ(TestText(archive), expected);
  morvex_close(archive);
  archive = nullptr;
  EXPECT_EQ(morvex_open_images(images, 2, 2, &archive), MORVEX_END);
  // In the other order the set does not run on: its second volume stands alone, and the set
  // misses it.
  const morvex_volume reversed[] = {images[1], images[0]};
  ASSERT_EQ(morvex_images_archives(reversed, 2, &sets), MORVEX_OK);
  EXPECT_EQ(sets, 3u);
  const std::vector<uint8_t> junk(1000, 0xE5);
  const morvex_volume bad[] = {images[0], {"junk.trd", junk.data(), junk.size()}};
  EXPECT_EQ(morvex_images_archives(bad, 2, &sets), MORVEX_BAD_IMAGE);
  EXPECT_EQ(morvex_images_archives(nullptr, 1, &sets), MORVEX_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace morvex::testing
