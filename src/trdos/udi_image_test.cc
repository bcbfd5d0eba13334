// udi_image_test.cc: the .udi reader on images the tests write from a .trd: every sector found
// in the raw tracks, planted damage reported, tracks whose marks never sync, the closing CRC-32,
// and headers that lie.
#include "trdos/udi_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/format.h"
#include "support/sample_disk.h"
#include "support/udi_writer.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

int Read(const std::vector<uint8_t>& image, DiskSectors& disk) {
  const std::vector<uint8_t> exact(image);
  return ReadUdiImage(exact.data(), exact.size(), disk);
}

TEST(MfmCrc16, MatchesThePublishedCheckValue) {
  const char* check = "123456789";
  EXPECT_EQ(MfmCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x29B1);
  // The CRC of an ID field over its three sync bytes, then the rest from that state.
  const uint8_t field[8] = {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 1, 1};
  EXPECT_EQ(MfmCrc16(field + 3, 5, MfmCrc16(field, 3)), MfmCrc16(field, 8));
}

// The closing CRC-32 as the format's description computes it, a bit at a time in a signed
// register: the plain form that the reader's tables must agree with.
uint32_t PlainUdiCrc32(const uint8_t* bytes, std::size_t size) {
  int32_t crc = -1;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= -1 ^ bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      const int32_t mask = -(crc & 1);
      crc >>= 1;  // arithmetic: the sign bit shifts in
      crc ^= static_cast<int32_t>(0xEDB88320u & static_cast<uint32_t>(mask));
    }
    crc ^= -1;
  }
  return static_cast<uint32_t>(crc);
}

TEST(UdiCrc32, AgreesWithTheDescriptionsBitwiseForm) {
  std::vector<uint8_t> bytes(5000);
  uint32_t seed = 99;
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  for (std::size_t size : {0u, 1u, 4u, 9u, 5000u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(UdiCrc32(bytes.data(), size), PlainUdiCrc32(bytes.data(), size));
  }
  // Where the sign bit is set the variant parts from the usual CRC-32 (0xCBF43926 for these).
  const char* check = "123456789";
  EXPECT_NE(UdiCrc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

TEST(UdiImage, ReadsEverySectorOfTheDiskItWasWrittenFrom) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  struct Case {
    const char* what;
    testing::UdiOptions options;
  };
  const Case cases[] = {
      {"UDI 1.0", {}},
      {"UDI 2 with a description", {1, "a disk of the tests", {}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk;
    ASSERT_EQ(Read(testing::UdiOf(trd, {}, c.options), disk), kTrdosOk);
    EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
    EXPECT_TRUE(disk.notes.empty()) << disk.notes.front();
  }
}

TEST(UdiImage, ReadsADiskOfMoreThanEightyCylinders) {
  const std::vector<uint8_t> trd = testing::SampleTrdOf86Cylinders();
  DiskSectors disk;
  ASSERT_EQ(Read(testing::UdiOf(trd, {}, {1, "86 cylinders", {}, false}), disk), kTrdosOk);
  EXPECT_EQ(disk.cylinders, 86u);
  EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
}

TEST(UdiImage, AFailingDataCrcIsDamageAndAnIdWithoutDataIsMissing) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  const testing::SectorPlan plan{{0, 16, 1000}, {8, 31, 2559}};
  DiskSectors disk;
  ASSERT_EQ(Read(testing::UdiOf(trd, plan), disk), kTrdosOk);
  EXPECT_EQ(testing::DifferenceFromTrd(disk, trd, plan), "");
}

TEST(UdiImage, ATrackWhoseMarksNeverSyncHoldsNoSectors) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  testing::UdiOptions options;
  options.unsyncedTracks = {1, 7};
  testing::SectorPlan plan;
  for (std::size_t track : options.unsyncedTracks) {
    for (std::size_t sector = 0; sector < 16; ++sector) plan.missing.push_back(track * 16 + sector);
  }
  DiskSectors disk;
  ASSERT_EQ(Read(testing::UdiOf(trd, {}, options), disk), kTrdosOk);
  EXPECT_EQ(testing::DifferenceFromTrd(disk, trd, plan), "");
}

TEST(UdiImage, AnIdFieldWithAFailingCrcLeavesItsSectorMissing) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  std::vector<uint8_t> image = testing::UdiOf(trd);
  // Track 0 begins after the header; its first ID field (sector 1) after 80 + 12 + 12 bytes and
  // three sync bytes and the mark: C, H, R, N, then the CRC's first byte.
  const std::size_t id = kUdiHeaderSize + kUdiTrackHeaderSize + 80 + 12 + 12 + 4;
  ASSERT_EQ(image[id + 2], 1);
  image[id + 4] ^= 0xFF;
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  EXPECT_EQ(disk.states[0], SectorState::Missing);
  EXPECT_EQ(disk.states[8], SectorState::Good);
  EXPECT_EQ(disk.notes.size(), 1u) << "only the closing CRC-32 notices the change";
}

TEST(UdiImage, AClosingCrc32ThatDoesNotMatchIsNotedAndTheImageRead) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  testing::UdiOptions options;
  options.wrongCrc32 = true;
  DiskSectors disk;
  ASSERT_EQ(Read(testing::UdiOf(trd, {}, options), disk), kTrdosOk);
  EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
  ASSERT_EQ(disk.notes.size(), 1u);
  EXPECT_EQ(disk.notes[0],
            "the closing CRC-32 does not match; the sectors are checked by their own CRCs");
}

TEST(UdiImage, ACutImageKeepsItsWholeTracks) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  std::vector<uint8_t> image = testing::UdiOf(trd);
  const std::size_t trackSize = kUdiTrackHeaderSize + 6250 + (6250 + 7) / 8;
  // Three whole tracks and part of the fourth.
  image.resize(kUdiHeaderSize + 3 * trackSize + 1000);
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  EXPECT_EQ(disk.cylinders, 80u);
  for (uint32_t track = 0; track < 6; ++track) {
    SCOPED_TRACE(track);
    EXPECT_EQ(disk.states[LogicalSector(track, 0)],
              track < 3 ? SectorState::Good : SectorState::Missing);
  }
  ASSERT_EQ(disk.notes.size(), 2u);
  EXPECT_EQ(disk.notes[0], "the image ends inside track 3: the tracks from there on are missing");
  EXPECT_EQ(disk.notes[1], "the image is shorter than its header says (" +
                               std::to_string(image.size()) + " bytes, not " +
                               std::to_string(testing::UdiOf(trd).size()) + ")");
}

TEST(UdiImage, BytesAfterTheClosingCrcAreNoted) {
  std::vector<uint8_t> image = testing::UdiOf(testing::SampleTrd());
  image.insert(image.end(), 3, 0);
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  ASSERT_EQ(disk.notes.size(), 1u);
  EXPECT_EQ(disk.notes[0], "3 bytes after the closing CRC-32 are passed over");
}

TEST(UdiImage, HeadersThatLieAreRefused) {
  const std::vector<uint8_t> good = testing::UdiOf(testing::SampleTrd());
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, kUdiNoSignature});
  cases.push_back({"another signature", {'U', 'D', 'I', '?', 0, 0, 0, 0}, kUdiNoSignature});
  std::vector<uint8_t> compressed = good;
  std::memcpy(compressed.data(), "udi!", 4);
  cases.push_back({"compressed", compressed, kUdiCompressed});
  cases.push_back({"a header cut short", {good.begin(), good.begin() + 15}, kUdiTruncated});
  std::vector<uint8_t> version = good;
  version[8] = 2;
  cases.push_back({"version 3", version, kUdiUnknownVersion});
  std::vector<uint8_t> sides = good;
  sides[10] = 2;
  cases.push_back({"three sides", sides, kUdiBadGeometry});
  std::vector<uint8_t> extra = good;
  StoreLittle32(extra.data() + 12, 0xFFFFFFF0);
  cases.push_back({"an extra header past the end", extra, kUdiTruncated});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk;
    disk.cylinders = 7;
    EXPECT_EQ(Read(c.image, disk), c.result);
    EXPECT_EQ(disk.cylinders, 7u);
  }
}

TEST(UdiImage, TracksWhoseLengthsLieEndTheReading) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  std::vector<uint8_t> image = testing::UdiOf(trd);
  // Track 0 claims 65535 bytes: it swallows the next tracks (its mark map is then bytes of
  // another track), and what follows it is read as the tracks after it.
  StoreLittle16(image.data() + kUdiHeaderSize + 1, 0xFFFF);
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  EXPECT_EQ(disk.states[LogicalSector(1, 0)], SectorState::Missing);
  // A header saying the tracks end after the first one.
  image = testing::UdiOf(trd);
  StoreLittle32(image.data() + 4, kUdiHeaderSize + 10);
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  EXPECT_EQ(disk.states[LogicalSector(0, 0)], SectorState::Missing);
}

}  // namespace
}  // namespace morvex
