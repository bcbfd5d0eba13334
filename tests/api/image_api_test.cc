// Tests of the C interface's archives on disk images: the sets an image holds, and each opened
// as the same volumes held as Hobeta files open, with the same report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "morvex/morvex.h"
#include "support/archive_builder.h"
#include "support/fdi_writer.h"
#include "support/td0_writer.h"
#include "support/udi_writer.h"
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

  // The sector-level formats, written from the .trd, by their kind and known by their content.
  const std::vector<uint8_t> fdi = FdiOf(trd);
  const std::vector<uint8_t> udi = UdiOf(trd);
  const std::vector<uint8_t> td0 = Td0Of(trd, {}, {true, 21, nullptr, 1}).front();
  for (const auto& [kind, image] :
       {std::make_pair(MORVEX_IMAGE_TRD, trd), std::make_pair(MORVEX_IMAGE_SCL, scl),
        std::make_pair(MORVEX_IMAGE_FDI, fdi), std::make_pair(MORVEX_IMAGE_UDI, udi),
        std::make_pair(MORVEX_IMAGE_TD0, td0), std::make_pair(MORVEX_IMAGE_AUTO, fdi),
        std::make_pair(MORVEX_IMAGE_AUTO, udi), std::make_pair(MORVEX_IMAGE_AUTO, td0)}) {
    SCOPED_TRACE(kind);
    SCOPED_TRACE(image.size());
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

TrdosFile PlainFile(const std::string& name, uint8_t type, uint8_t sectors, uint8_t fill) {
  TrdosFile file;
  file.name.fill(' ');
  std::copy(name.begin(), name.end(), file.name.begin());
  file.type = type;
  file.start = 100;
  file.length = static_cast<uint16_t>(sectors * 256 - 1);
  file.sectors = sectors;
  file.data.assign(sectors * 256u, fill);
  return file;
}

TEST(ImageApi, KindsAreKnownByTheirContent) {
  const std::array<uint8_t, 8> label = {'L', 'A', 'B', 'E', 'L', ' ', ' ', ' '};
  std::vector<uint8_t> trd;
  ASSERT_EQ(BuildTrdImage({PlainFile("A", 'C', 1, 1)}, label, trd), kTrdWritten);
  std::vector<uint8_t> scl;
  ASSERT_EQ(BuildSclContainer({PlainFile("A", 'C', 1, 1)}, scl), kSclWritten);
  const std::vector<uint8_t> hobeta = HobetaBytes({"A", 'C', 0, 10, 0, -1, {}, SampleBytes(10, 1)});
  const std::string text(3000, 't');
  const std::vector<uint8_t> textBytes(text.begin(), text.end());
  const std::vector<uint8_t> fdi = FdiOf(trd);
  const std::vector<uint8_t> udi = UdiOf(trd);
  const std::vector<uint8_t> td0 = Td0Of(trd, {}, {true, 21, nullptr, 1}).front();
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    morvex_image_kind given;
    morvex_result result;
    morvex_image_kind read;
  };
  const Case cases[] = {
      {"a .trd", trd, MORVEX_IMAGE_TRD, MORVEX_OK, MORVEX_IMAGE_TRD},
      {"a .trd, by its content", trd, MORVEX_IMAGE_AUTO, MORVEX_OK, MORVEX_IMAGE_TRD},
      {"an .scl given as a .trd", scl, MORVEX_IMAGE_TRD, MORVEX_OK, MORVEX_IMAGE_SCL},
      {"an .scl, by its content", scl, MORVEX_IMAGE_AUTO, MORVEX_OK, MORVEX_IMAGE_SCL},
      {"a .trd given as an .scl", trd, MORVEX_IMAGE_SCL, MORVEX_OK, MORVEX_IMAGE_TRD},
      {"a Hobeta file given as a .trd", hobeta, MORVEX_IMAGE_TRD, MORVEX_BAD_IMAGE,
       MORVEX_IMAGE_AUTO},
      {"a Hobeta file, by its content", hobeta, MORVEX_IMAGE_AUTO, MORVEX_BAD_IMAGE,
       MORVEX_IMAGE_AUTO},
      {"text given as a .trd", textBytes, MORVEX_IMAGE_TRD, MORVEX_BAD_IMAGE, MORVEX_IMAGE_AUTO},
      {"text, by its content", textBytes, MORVEX_IMAGE_AUTO, MORVEX_BAD_IMAGE, MORVEX_IMAGE_AUTO},
      {"an .fdi", fdi, MORVEX_IMAGE_FDI, MORVEX_OK, MORVEX_IMAGE_FDI},
      {"an .fdi, by its content", fdi, MORVEX_IMAGE_AUTO, MORVEX_OK, MORVEX_IMAGE_FDI},
      {"an .fdi given as a .trd", fdi, MORVEX_IMAGE_TRD, MORVEX_OK, MORVEX_IMAGE_FDI},
      {"a .udi, by its content", udi, MORVEX_IMAGE_AUTO, MORVEX_OK, MORVEX_IMAGE_UDI},
      {"a .udi given as a TeleDisk image", udi, MORVEX_IMAGE_TD0, MORVEX_OK, MORVEX_IMAGE_UDI},
      {"a TeleDisk image, by its content", td0, MORVEX_IMAGE_AUTO, MORVEX_OK, MORVEX_IMAGE_TD0},
      {"a .trd given as a .udi", trd, MORVEX_IMAGE_UDI, MORVEX_OK, MORVEX_IMAGE_TRD},
      {"text given as an .fdi", textBytes, MORVEX_IMAGE_FDI, MORVEX_BAD_IMAGE, MORVEX_IMAGE_AUTO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    morvex_image* image = nullptr;
    ASSERT_EQ(morvex_image_open(c.bytes.data(), c.bytes.size(), c.given, &image), c.result);
    EXPECT_EQ(morvex_image_kind_read(image), c.read);
    if (image != nullptr) {
      EXPECT_EQ(morvex_image_file_count(image), 1u);
    }
    morvex_image_close(image);
    // The archives' calls read it the same way.
    uint32_t count = 9;
    EXPECT_EQ(morvex_image_archives(c.bytes.data(), c.bytes.size(), c.given, &count), c.result);
  }
}

TEST(ImageApi, EveryFileOfThePlainDiskWithItsFieldsFlagsAndBytes) {
  const std::array<uint8_t, 8> label = {'P', 'L', 'A', 'I', 'N', ' ', ' ', ' '};
  std::vector<uint8_t> trd;
  ASSERT_EQ(BuildTrdImage({PlainFile("first", 'B', 2, 0x11), PlainFile("gone", 'C', 1, 0x22),
                           PlainFile("last", 'C', 3, 0x33)},
                          label, trd),
            kTrdWritten);
  trd[16] = 0x01;                      // the second file is deleted
  trd.resize((16 + 2 + 1 + 1) * 256);  // cut after the last file's first sector
  morvex_image* image = nullptr;
  ASSERT_EQ(morvex_image_open(trd.data(), trd.size(), MORVEX_IMAGE_AUTO, &image), MORVEX_OK);
  EXPECT_STREQ(morvex_image_label(image), "PLAIN   ");
  ASSERT_EQ(morvex_image_file_count(image), 3u);
  struct Expected {
    const char* display;
    uint8_t sectors, sector, track;
    uint32_t flags;
    uint8_t cut;
    uint8_t fill;
  };
  const Expected expected[] = {{"first    B", 2, 0, 1, 0, 0, 0x11},
                               {"?one     C", 1, 2, 1, MORVEX_FILE_DELETED, 0, 0x22},
                               {"last     C", 3, 3, 1, MORVEX_FILE_CUT, 2, 0x33}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    morvex_image_file file;
    ASSERT_EQ(morvex_image_file_at(image, i, &file), MORVEX_OK);
    EXPECT_EQ(file.index, i);
    EXPECT_STREQ(file.display_name, expected[i].display);
    EXPECT_EQ(file.sectors, expected[i].sectors);
    EXPECT_EQ(file.first_sector, expected[i].sector);
    EXPECT_EQ(file.first_track, expected[i].track);
    EXPECT_EQ(file.on_disk, 1);
    EXPECT_EQ(file.offset, (16u * expected[i].track + expected[i].sector) * 256u);
    EXPECT_EQ(file.flags, expected[i].flags);
    EXPECT_EQ(file.cut_sectors, expected[i].cut);
    EXPECT_EQ(file.start, 100);
    std::size_t size = 0;
    ASSERT_EQ(morvex_image_file_bytes(image, i, 0, nullptr, 0, &size), MORVEX_BUFFER_TOO_SMALL);
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(morvex_image_file_bytes(image, i, 0, bytes.data(), bytes.size(), &size), MORVEX_OK);
    ASSERT_EQ(bytes.size(), expected[i].sectors * 256u);
    // What the image lacks is zero bytes.
    const std::size_t present = (expected[i].sectors - expected[i].cut) * 256u;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(present)),
              std::vector<uint8_t>(present, expected[i].fill));
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(present), bytes.end(),
                            [](uint8_t byte) { return byte == 0; }));
    // The Hobeta file it becomes: its header, then the same bytes.
    ASSERT_EQ(morvex_image_file_bytes(image, i, MORVEX_IMAGE_FILE_HOBETA, nullptr, 0, &size),
              MORVEX_BUFFER_TOO_SMALL);
    std::vector<uint8_t> hobeta(size);
    ASSERT_EQ(morvex_image_file_bytes(image, i, MORVEX_IMAGE_FILE_HOBETA, hobeta.data(),
                                      hobeta.size(), &size),
              MORVEX_OK);
    TrdosFile read;
    ASSERT_EQ(ReadHobetaFile(hobeta.data(), hobeta.size(), read), kTrdosOk);
    EXPECT_EQ(read.data, bytes);
  }
  // Names by morvex's rule: the deleted file's mark byte as '_'.
  char name[12];
  std::size_t length = 0;
  ASSERT_EQ(morvex_image_file_name(image, 1, 0, name, sizeof name, &length), MORVEX_OK);
  EXPECT_STREQ(name, "_one.$C");
  ASSERT_EQ(morvex_image_file_name(image, 0, MORVEX_NAME_RAW, name, sizeof name, &length),
            MORVEX_OK);
  EXPECT_STREQ(name, "first.B");
  EXPECT_EQ(morvex_image_file_name(image, 0, 0, name, 4, &length), MORVEX_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 8u);
  morvex_image_file file;
  EXPECT_EQ(morvex_image_file_at(image, 3, &file), MORVEX_END);
  std::size_t size = 7;
  EXPECT_EQ(morvex_image_file_bytes(image, 3, 0, nullptr, 0, &size), MORVEX_END);
  EXPECT_EQ(morvex_image_file_bytes(image, 0, 0, nullptr, 5, &size), MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_image_file_at(image, 0, nullptr), MORVEX_INVALID_ARGUMENT);
  morvex_image_close(image);
  EXPECT_EQ(morvex_image_open(nullptr, 5, MORVEX_IMAGE_TRD, &image), MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_image_open(trd.data(), trd.size(), MORVEX_IMAGE_TRD, nullptr),
            MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_image_open(trd.data(), trd.size(), static_cast<morvex_image_kind>(7), &image),
            MORVEX_INVALID_ARGUMENT);
}

// A file with a sector that an image of a sector-level format marks as damaged, or lacks, is
// flagged damaged with its counts; its bytes are as read where damaged, zero where missing.
TEST(ImageApi, DamagedSectorsOfSectorImagesAreTheFilesDamage) {
  const std::array<uint8_t, 8> label = {'L', 'A', 'B', 'E', 'L', ' ', ' ', ' '};
  std::vector<uint8_t> trd;
  ASSERT_EQ(BuildTrdImage({PlainFile("A", 'C', 3, 0x11), PlainFile("B", 'C', 3, 0x22)}, label, trd),
            kTrdWritten);
  // File A: track 1, sectors 0 to 2; its second sector damaged, its third missing.
  const SectorPlan plan{{17}, {18}};
  const std::vector<uint8_t> images[] = {FdiOf(trd, plan), UdiOf(trd, plan),
                                         Td0Of(trd, plan).front()};
  for (const std::vector<uint8_t>& bytes : images) {
    morvex_image* image = nullptr;
    ASSERT_EQ(morvex_image_open(bytes.data(), bytes.size(), MORVEX_IMAGE_AUTO, &image), MORVEX_OK);
    SCOPED_TRACE(morvex_image_kind_read(image));
    EXPECT_STREQ(morvex_image_label(image), "LABEL   ");
    ASSERT_EQ(morvex_image_file_count(image), 2u);
    morvex_image_file file;
    ASSERT_EQ(morvex_image_file_at(image, 0, &file), MORVEX_OK);
    EXPECT_EQ(file.flags, static_cast<uint32_t>(MORVEX_FILE_DAMAGED));
    EXPECT_EQ(file.damaged_sectors, 1);
    EXPECT_EQ(file.missing_sectors, 1);
    std::vector<uint8_t> data(3 * 256);
    size_t size = 0;
    ASSERT_EQ(morvex_image_file_bytes(image, 0, 0, data.data(), data.size(), &size), MORVEX_OK);
    std::vector<uint8_t> expected(3 * 256, 0x11);
    std::fill(expected.begin() + 512, expected.end(), 0);
    EXPECT_TRUE(data == expected);
    ASSERT_EQ(morvex_image_file_at(image, 1, &file), MORVEX_OK);
    EXPECT_EQ(file.flags, 0u);
    morvex_image_close(image);
  }
}

}  // namespace
}  // namespace morvex::testing
