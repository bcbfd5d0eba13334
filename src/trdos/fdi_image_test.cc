// fdi_image_test.cc: the .fdi reader on images the tests write from a .trd: every sector read,
// planted damage reported, and headers and tables that lie.
#include "trdos/fdi_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/format.h"
#include "support/fdi_writer.h"
#include "support/sample_disk.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

// Reads `image` from a heap copy of exactly its size, so that a read past its end is caught.
int Read(const std::vector<uint8_t>& image, DiskSectors& disk) {
  const std::vector<uint8_t> exact(image);
  return ReadFdiImage(exact.data(), exact.size(), disk);
}

// Where the entry of sector `slot` of track `track` sits in an image FdiOf wrote without extra
// header.
std::size_t EntryAt(std::size_t track, std::size_t slot) {
  return kFdiHeaderSize + track * (kFdiTrackHeaderSize + 16 * kFdiSectorEntrySize) +
         kFdiTrackHeaderSize + slot * kFdiSectorEntrySize;
}

TEST(FdiImage, ReadsEverySectorOfTheDiskItWasWrittenFrom) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  for (uint16_t extra : {0, 5}) {
    SCOPED_TRACE(extra);
    DiskSectors disk;
    ASSERT_EQ(Read(testing::FdiOf(trd, {}, extra), disk), kTrdosOk);
    EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
    EXPECT_TRUE(disk.notes.empty());
  }
}

TEST(FdiImage, ReadsADiskOfMoreThanEightyCylinders) {
  const std::vector<uint8_t> trd = testing::SampleTrdOf86Cylinders();
  DiskSectors disk;
  ASSERT_EQ(Read(testing::FdiOf(trd), disk), kTrdosOk);
  EXPECT_EQ(disk.cylinders, 86u);
  EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
}

TEST(FdiImage, SectorsFlaggedBadOrWithoutDataAreDamagedOrMissing) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  const testing::SectorPlan plan{{0, 17, 300}, {8, 18, 2559}};
  DiskSectors disk;
  ASSERT_EQ(Read(testing::FdiOf(trd, plan), disk), kTrdosOk);
  EXPECT_EQ(testing::DifferenceFromTrd(disk, trd, plan), "");
}

TEST(FdiImage, SectorsThatAreNoTrDosSectorsArePassedOver) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  struct Case {
    const char* what;
    std::size_t field;  // within the entry: 2 R, 3 N
    uint8_t value;
  };
  const Case cases[] = {
      {"sector number 0", 2, 0},
      {"sector number 17", 2, 17},
      {"512-byte sector", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = testing::FdiOf(trd);
    // The first entry of track 3 holds its sector 1.
    image[EntryAt(3, 0) + c.field] = c.value;
    DiskSectors disk;
    ASSERT_EQ(Read(image, disk), kTrdosOk);
    EXPECT_EQ(disk.states[LogicalSector(3, 0)], SectorState::Missing);
    EXPECT_EQ(disk.states[LogicalSector(3, 8)], SectorState::Good);
  }
}

TEST(FdiImage, AGoodCopyOfASectorWinsOverADamagedOne) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  // Track 2's second entry (sector 9) is made a second, damaged, copy of sector 1, and the
  // first entry (sector 1) damaged: then the first good copy on the track is none, so the
  // damaged one stays; with one good copy, that one is taken wherever it stands.
  for (bool firstGood : {false, true}) {
    SCOPED_TRACE(firstGood);
    std::vector<uint8_t> image = testing::FdiOf(trd);
    image[EntryAt(2, 1) + 2] = 1;
    image[EntryAt(2, 1) + 4] = 0x00;
    image[EntryAt(2, 0) + 4] = firstGood ? 0x02 : 0x00;
    DiskSectors disk;
    ASSERT_EQ(Read(image, disk), kTrdosOk);
    EXPECT_EQ(disk.states[LogicalSector(2, 0)],
              firstGood ? SectorState::Good : SectorState::Damaged);
    EXPECT_EQ(std::memcmp(disk.bytes.data() + LogicalSector(2, 0) * kSectorSize,
                          trd.data() + LogicalSector(2, 0) * kSectorSize, kSectorSize),
              0);
    EXPECT_EQ(disk.states[LogicalSector(2, 8)], SectorState::Missing);
  }
}

TEST(FdiImage, HeadersAndTablesThatLieAreRefusedOrReadAsFarAsTheyGo) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  const std::vector<uint8_t> good = testing::FdiOf(trd);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, kFdiNoSignature});
  cases.push_back({"another signature", {'F', 'D', 'X', 0, 80, 0, 2, 0}, kFdiNoSignature});
  cases.push_back({"a header cut short", {good.begin(), good.begin() + 10}, kFdiTruncated});
  std::vector<uint8_t> noCylinders = good;
  noCylinders[4] = noCylinders[5] = 0;
  cases.push_back({"no cylinders", noCylinders, kFdiBadGeometry});
  std::vector<uint8_t> threeHeads = good;
  threeHeads[6] = 3;
  cases.push_back({"three heads", threeHeads, kFdiBadGeometry});
  std::vector<uint8_t> noHeads = good;
  noHeads[6] = 0;
  cases.push_back({"no heads", noHeads, kFdiBadGeometry});
  cases.push_back(
      {"a track table cut short", {good.begin(), good.begin() + EntryAt(100, 3)}, kFdiTruncated});
  std::vector<uint8_t> hugeExtra(good.begin(), good.begin() + 1000);
  hugeExtra[12] = hugeExtra[13] = 0xFF;
  cases.push_back({"an extra header past the end", hugeExtra, kFdiTruncated});
  std::vector<uint8_t> manyCylinders(good.begin(), good.begin() + EntryAt(10, 0));
  StoreLittle16(manyCylinders.data() + 4, 60000);
  cases.push_back({"60000 cylinders in a file of 5", manyCylinders, kFdiTruncated});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk;
    disk.cylinders = 7;
    EXPECT_EQ(Read(c.image, disk), c.result);
    EXPECT_EQ(disk.cylinders, 7u) << "a refused image leaves the disk as it was";
  }
}

TEST(FdiImage, SectorDataPastTheEndAreMissing) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  std::vector<uint8_t> image = testing::FdiOf(trd);
  // The last track's data are cut after its first two slots (sectors 1 and 9).
  image.resize(image.size() - 14 * kSectorSize);
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  const uint32_t last = 159;
  EXPECT_EQ(disk.states[LogicalSector(last, 0)], SectorState::Good);
  EXPECT_EQ(disk.states[LogicalSector(last, 8)], SectorState::Good);
  for (uint32_t sector : {1u, 2u, 9u, 15u}) {
    EXPECT_EQ(disk.states[LogicalSector(last, sector)], SectorState::Missing) << sector;
  }
  // An offset far past the end, and one whose sum with the track's offset would wrap.
  for (uint32_t trackOffset : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::vector<uint8_t> wild = testing::FdiOf(trd);
    StoreLittle32(wild.data() + kFdiHeaderSize, trackOffset);
    ASSERT_EQ(Read(wild, disk), kTrdosOk);
    for (uint32_t sector = 0; sector < 16; ++sector) {
      EXPECT_EQ(disk.states[LogicalSector(0, sector)], SectorState::Missing);
    }
  }
}

TEST(FdiImage, CylindersPastTheLastADiskHasArePassedOverWithANote) {
  // A table of 130 cylinders of one head, no sectors on any track.
  std::vector<uint8_t> image(kFdiHeaderSize + 130 * kFdiTrackHeaderSize, 0);
  std::memcpy(image.data(), "FDI", 3);
  StoreLittle16(image.data() + 4, 130);
  StoreLittle16(image.data() + 6, 1);
  StoreLittle16(image.data() + 10, static_cast<uint16_t>(image.size()));
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  EXPECT_EQ(disk.cylinders, kDiskMaxCylinders);
  EXPECT_EQ(disk.sides, 1u);
  ASSERT_EQ(disk.notes.size(), 1u);
  EXPECT_EQ(disk.notes[0], "cylinders past the 128th are passed over");
}

TEST(FdiImage, SignatureNeedsTheMarkerAndAHeadCountADiskHas) {
  const std::vector<uint8_t> good = testing::FdiOf(testing::SampleTrd());
  EXPECT_TRUE(IsFdiImage(good.data(), 64));
  EXPECT_FALSE(IsFdiImage(good.data(), 13));
  std::vector<uint8_t> bad = good;
  bad[6] = 4;
  EXPECT_FALSE(IsFdiImage(bad.data(), 64));
  bad = good;
  bad[2] = 'x';
  EXPECT_FALSE(IsFdiImage(bad.data(), 64));
}

}  // namespace
}  // namespace morvex
