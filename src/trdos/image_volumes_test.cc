// Tests of the image-to-volume reader: catalogue files back as the Hobeta volumes they were
// copied from, images read with deleted and foreign files among the volumes, and the sets.
#include "trdos/image_volumes.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "support/archive_builder.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

using testing::HobetaBytes;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::Volume;
using testing::VolumeSet;

// Follows Hobeta volumes onto a TR-DOS disk and back. The archive helpers build real volumes,
// FileOf turns each one's bytes into a catalogue file, DiskWithArchives lays those files out as a
// .trd or .scl image, and the readers under test bring them back to be compared byte for byte with
// what went in. Grouping is tested mostly on made-up entries from Catalogue, which need no real
// archive behind them. Each test builds its own archives and images, so damage done in one does
// not reach another.
TrdosFile FileOf(const std::vector<uint8_t>& hobeta) {
  TrdosFile file;
  EXPECT_EQ(ReadHobetaFile(hobeta.data(), hobeta.size(), file), kTrdosOk);
  return file;
}

// A set of three volumes (two full ones and the rest) and a single archive, as morvex-pack
// writes them.
struct Archives {
  std::vector<Volume> set;
  std::vector<Volume> single;
};
Archives MakeArchives() {
  std::vector<testing::Entry> entries;
  // Three entries of 60000 bytes make 180000, more than the 130560 that two volumes of 255 sectors
  // hold and less than the 195840 of three, so the last volume stays partly filled.
  for (uint32_t i = 0; i < 3; ++i) {
    entries.push_back(StoredEntry("BIG" + std::to_string(i), 'C', SampleBytes(60000, i + 1)));
  }
  Archives archives;
  archives.set = VolumeSet("GAMES", StreamBytes(entries), "GAMES");
  archives.single =
      SingleArchive("SMALL", StreamBytes({StoredEntry("NOTE", 'C', SampleBytes(500, 9))}), "SMALL");
  return archives;
}

TEST(ImageVolumes, CatalogueFileBecomesTheHobetaVolumeItWasMadeFrom) {
  const Archives archives = MakeArchives();
  // Without this check an empty set would let the loop below pass with nothing compared.
  ASSERT_EQ(archives.set.size(), 3u);
  for (const Volume& volume : archives.set) {
    SCOPED_TRACE(volume.fileName);
    const std::vector<uint8_t> original = HobetaBytes(volume.file);
    const std::vector<uint8_t> copied = HobetaVolumeOf(FileOf(original));
    // Comparing whole vectors covers the header rebuilt from the catalogue values, its checksum
    // included, as well as the sectors.
    EXPECT_EQ(copied, original);
    EXPECT_EQ(CheckVolumeHeader(copied.size(), copied.data()), 0);
  }
}

TEST(ImageVolumes, RolesFollowTheMarkers) {
  const Archives archives = MakeArchives();
  EXPECT_EQ(RoleOf(FileOf(HobetaBytes(archives.set[0].file))), VolumeRole::First);
  EXPECT_EQ(RoleOf(FileOf(HobetaBytes(archives.set[1].file))), VolumeRole::Later);
  EXPECT_EQ(RoleOf(FileOf(HobetaBytes(archives.single[0].file))), VolumeRole::First);
  TrdosFile other;
  other.type = 'Z';
  other.start = 0x5050;  // "PP": not the marker
  EXPECT_EQ(RoleOf(other), VolumeRole::None);
  // The start field is stored low byte first, so 0x5049 is 'I' (0x49) then 'P' (0x50). The marker
  // is now right and the type set next is the one thing that rules the file out.
  other.start = 0x5049;
  other.type = 'z';  // the marker is case-sensitive
  EXPECT_EQ(RoleOf(other), VolumeRole::None);
}

// A catalogue file of the given kind: 'F' first volume, 'L' later volume, 'o' another file;
// upper case for a full volume, lower case ('f', 'l') for one that is not.
std::vector<DiskFile> Catalogue(const std::string& kinds) {
  std::vector<DiskFile> files;
  for (const char kind : kinds) {
    DiskFile file;
    file.name.fill(' ');
    if (kind == 'o') {
      file.type = 'C';
      file.length = 100;
      file.sectors = 1;
    } else {
      if (kind == 'L' || kind == 'l') file.name.fill('*');
      file.name[0] = kind == 'F' || kind == 'f' ? 'A' : '*';
      file.type = 'Z';
      file.start = 0x5049;
      const bool full = kind == 'F' || kind == 'L';
      file.length = full ? 65280 : 1000;
      file.sectors = full ? 255 : 4;
    }
    file.data.assign(file.sectors * 256u, 0);
    files.push_back(file);
  }
  return files;
}

TEST(ImageVolumes, GroupsVolumesIntoSets) {
  struct Set {
    std::vector<uint32_t> volumes;
    bool startsWithLater;
    bool runsOn;
  };
  struct Case {
    const char* what;
    const char* kinds;
    std::vector<Set> sets;
  };
  // Each character of `kinds` is one file and its position is the index expected in `volumes`. In
  // "FfL", file 0 is full but file 1 is a first volume, so set 0 ends and does not run on; file 1
  // is not full, so file 2 cannot join it and opens a set of its own, which runs on because it is
  // full and last. In the ten-volume case, file 10 finds its set at the limit although the volume
  // before it is full.
  const Case cases[] = {
      {"no volumes", "oo", {}},
      {"a single archive", "of", {{{1}, false, false}}},
      {"a whole set", "FLl", {{{0, 1, 2}, false, false}}},
      {"other files between volumes", "FoLol", {{{0, 2, 4}, false, false}}},
      {"a full last volume runs on", "fFL", {{{0}, false, false}, {{1, 2}, false, true}}},
      {"a first volume ends the set before it",
       "FfL",
       {{{0}, false, false}, {{1}, false, false}, {{2}, true, true}}},
      {"an image that opens with later volumes",
       "Llf",
       {{{0, 1}, true, false}, {{2}, false, false}}},
      {"an image of later volumes only", "LL", {{{0, 1}, true, true}}},
      {"a later volume after a finished set", "fl", {{{0}, false, false}, {{1}, true, false}}},
      {"ten volumes at most",
       "FLLLLLLLLLL",
       {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, false}, {{10}, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ImageVolumeSet> sets = GroupVolumeSets(Catalogue(c.kinds));
    // Stops the test on a wrong count, because the loop indexes the expected sets by the position
    // of the actual ones.
    ASSERT_EQ(sets.size(), c.sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
      EXPECT_EQ(sets[i].volumes, c.sets[i].volumes) << "set " << i;
      EXPECT_EQ(sets[i].startsWithLater, c.sets[i].startsWithLater) << "set " << i;
      EXPECT_EQ(sets[i].runsOn, c.sets[i].runsOn) << "set " << i;
    }
  }
}

// The volumes of both archives and a foreign file on one disk; the catalogue entry of the
// foreign file marked deleted afterwards.
std::vector<uint8_t> DiskWithArchives(const Archives& archives, InputKind kind) {
  std::vector<TrdosFile> files;
  files.push_back(FileOf(HobetaBytes(archives.single[0].file)));
  TrdosFile other;
  other.name = {'D', 'E', 'L', 'E', 'T', 'E', 'D', ' '};
  other.type = 'C';
  other.length = 10;
  other.sectors = 1;
  other.data.assign(256, 7);
  files.push_back(other);
  for (const Volume& volume : archives.set) files.push_back(FileOf(HobetaBytes(volume.file)));
  std::vector<uint8_t> image;
  if (kind == InputKind::TrdImage) {
    std::array<uint8_t, 8> label;
    label.fill(' ');
    EXPECT_EQ(BuildTrdImage(files, label, image), kTrdWritten);
    image[1 * kTrdCatalogueEntrySize] = 0x01;  // the second catalogue entry is deleted
  } else {
    EXPECT_EQ(BuildSclContainer(files, image), kSclWritten);
  }
  return image;
}

TEST(ImageVolumes, ReadsTheVolumesOffBothKindsOfImage) {
  const Archives archives = MakeArchives();
  for (const InputKind kind : {InputKind::TrdImage, InputKind::SclContainer}) {
    SCOPED_TRACE(RowOf(kind).word);
    const std::vector<uint8_t> image = DiskWithArchives(archives, kind);
    std::vector<DiskFile> files;
    ASSERT_EQ(ReadImageFiles(image.data(), image.size(), kind, files), kTrdosOk);
    // The deleted file of the .trd is skipped; the .scl keeps it.
    const uint32_t firstOfSet = kind == InputKind::TrdImage ? 1 : 2;
    ASSERT_EQ(files.size(), firstOfSet + 3);
    EXPECT_EQ(HobetaVolumeOf(files[0]), HobetaBytes(archives.single[0].file));
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(HobetaVolumeOf(files[firstOfSet + i]), HobetaBytes(archives.set[i].file));
    }
    const std::vector<ImageVolumeSet> sets = GroupVolumeSets(files);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].volumes, std::vector<uint32_t>{0});
    EXPECT_EQ(sets[1].volumes, (std::vector<uint32_t>{firstOfSet, firstOfSet + 1, firstOfSet + 2}));
    EXPECT_FALSE(sets[1].runsOn);
  }
}

TEST(ImageVolumes, HeadOfATrdAgreesWithTheWholeImage) {
  const Archives archives = MakeArchives();
  std::vector<uint8_t> trd = DiskWithArchives(archives, InputKind::TrdImage);
  std::vector<DiskFile> whole;
  std::vector<DiskFile> catalogue;
  ASSERT_EQ(ReadImageFiles(trd.data(), trd.size(), InputKind::TrdImage, whole), kTrdosOk);
  ASSERT_EQ(ReadTrdImageHead(trd.data(), 2304, trd.size(), catalogue), kTrdosOk);
  ASSERT_EQ(catalogue.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(catalogue[i].name, whole[i].name);
    EXPECT_EQ(catalogue[i].length, whole[i].length);
    EXPECT_EQ(catalogue[i].sectors, whole[i].sectors);
    EXPECT_EQ(catalogue[i].cutSectors, 0);  // the image's size says where it ends
  }
  // The files read from the part in use are those of the whole image.
  const uint64_t inUse = TrdBytesInUse(trd.data(), 2304);
  EXPECT_LT(inUse, trd.size());
  std::vector<DiskFile> fromHead;
  ASSERT_EQ(ReadTrdImageHead(trd.data(), inUse, trd.size(), fromHead), kTrdosOk);
  ASSERT_EQ(fromHead.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(fromHead[i].data, whole[i].data);
  EXPECT_EQ(ReadTrdImageHead(trd.data(), 2303, trd.size(), catalogue), kTrdNoCatalogue);
}

TEST(ImageVolumes, VolumeCutByTheImagesEndIsReadAsFarAsItGoes) {
  const Archives archives = MakeArchives();
  for (const InputKind kind : {InputKind::TrdImage, InputKind::SclContainer}) {
    SCOPED_TRACE(RowOf(kind).word);
    std::vector<uint8_t> image = DiskWithArchives(archives, kind);
    std::vector<DiskFile> files;
    ASSERT_EQ(ReadImageFiles(image.data(), image.size(), kind, files), kTrdosOk);
    const DiskFile last = files.back();
    ASSERT_GT(last.sectors, 2);
    // Cut inside the last volume's second sector: one whole sector is left of it.
    const std::size_t end = last.offset + 256 + 100;
    image.resize(end);
    files.clear();
    ASSERT_EQ(ReadImageFiles(image.data(), image.size(), kind, files), kTrdosOk);
    const DiskFile& cut = files.back();
    EXPECT_EQ(cut.cutSectors, last.sectors - 1);
    EXPECT_EQ(cut.soundSectors, 1);
    EXPECT_FALSE(IsWholeFile(cut));
    // Zero bytes where the image ends, as a copy off the disk gives; only what was read for a
    // salvage.
    const std::vector<uint8_t> zeroFilled = HobetaVolumeOf(cut);
    EXPECT_EQ(zeroFilled.size(), 17 + last.sectors * 256u);
    EXPECT_TRUE(
        std::equal(zeroFilled.begin() + 17, zeroFilled.begin() + 17 + 256, last.data.begin()));
    EXPECT_EQ(zeroFilled[17 + 256], 0);
    const std::vector<uint8_t> asRead = HobetaVolumeAsRead(cut);
    EXPECT_EQ(asRead, std::vector<uint8_t>(zeroFilled.begin(), zeroFilled.begin() + 17 + 256));
    // A salvage, too, takes what lies before the image's end alone: the file is cut there.
    EXPECT_EQ(HobetaVolumeToSalvage(cut), asRead);
    ASSERT_EQ(cut.badRuns.size(), 1u);
    EXPECT_EQ(
        BadRunText(cut.badRuns[0]),
        "offset 256, " + std::to_string((last.sectors - 1) * 256) + " bytes past the image's end");
  }
}

}  // namespace
}  // namespace morvex
