// td0_image_test.cc: the TeleDisk reader on images the tests write from a .trd, normal and
// compressed, whole and in volumes: every sector read, planted damage reported; the three block
// encodings; the compression's round trip and its limit; and streams and headers that lie.
#include "trdos/td0_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/format.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "trdos/td0_lzhuf.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

int Read(const std::vector<std::vector<uint8_t>>& files, DiskSectors& disk) {
  std::vector<std::vector<uint8_t>> exact(files);
  std::vector<Td0Volume> volumes;
  for (const std::vector<uint8_t>& file : exact) volumes.push_back({file.data(), file.size()});
  return ReadTd0Volumes(volumes, disk);
}

int Read(const std::vector<uint8_t>& file, DiskSectors& disk) {
  const std::vector<uint8_t> exact(file);
  return ReadTd0Image(exact.data(), exact.size(), disk);
}

// A one-volume normal image of one side and one track (cylinder 0) whose sectors are `sectors`,
// each its 6-byte header and its block (with the block's size in front) as given.
std::vector<uint8_t> OneTrack(const std::vector<std::vector<uint8_t>>& sectors) {
  std::vector<uint8_t> image = {'T', 'D', 0, 0, 21, 0, 3, 0, 0, 1, 0, 0};
  StoreLittle16(image.data() + 10, TeleDiskCrc16(image.data(), 10));
  const uint8_t track[3] = {static_cast<uint8_t>(sectors.size()), 0, 0};
  image.insert(image.end(), track, track + 3);
  image.push_back(static_cast<uint8_t>(TeleDiskCrc16(track, 3)));
  for (const std::vector<uint8_t>& sector : sectors)
    image.insert(image.end(), sector.begin(), sector.end());
  image.insert(image.end(), {kTd0EndOfImage, 0, 0, 0});
  return image;
}

// Sector `number`'s header (with the right CRC for `data`) and the block of `encoded` bytes.
std::vector<uint8_t> SectorOf(uint8_t number, const std::vector<uint8_t>& data,
                              const std::vector<uint8_t>& encoded, uint8_t flags = 0) {
  std::vector<uint8_t> sector = {
      0, 0, number, 1, flags, static_cast<uint8_t>(TeleDiskCrc16(data.data(), data.size()))};
  sector.push_back(static_cast<uint8_t>(encoded.size()));
  sector.push_back(static_cast<uint8_t>(encoded.size() >> 8));
  sector.insert(sector.end(), encoded.begin(), encoded.end());
  return sector;
}

TEST(TeleDiskCrc16, MatchesAHeaderThatAnOutsideWriterMade) {
  // The header of an image written by another program's TeleDisk writer: CRC 0x0478.
  const uint8_t header[10] = {'T', 'D', 0x00, 0xC6, 0x15, 0x00, 0x03, 0x00, 0x00, 0x02};
  EXPECT_EQ(TeleDiskCrc16(header, 10), 0x0478);
  // The track header (16 sectors, cylinder 0, head 0) of the same image keeps 0x40.
  const uint8_t track[3] = {16, 0, 0};
  EXPECT_EQ(TeleDiskCrc16(track, 3) & 0xFF, 0x40);
}

TEST(Td0Image, ReadsEverySectorOfTheDiskItWasWrittenFrom) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  struct Case {
    const char* what;
    testing::Td0Options options;
  };
  const Case cases[] = {
      {"normal", {}},
      {"advanced", {true, 21, nullptr, 1}},
      {"normal with a comment", {false, 21, "a disk of the tests", 1}},
      {"advanced with a comment", {true, 22, "a disk of the tests", 1}},
      {"normal in three volumes", {false, 21, nullptr, 3}},
      {"advanced in two volumes", {true, 21, "split", 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<uint8_t>> files = testing::Td0Of(trd, {}, c.options);
    ASSERT_EQ(files.size(), c.options.volumes);
    DiskSectors disk;
    ASSERT_EQ(Read(files, disk), kTrdosOk);
    EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
    EXPECT_TRUE(disk.notes.empty()) << disk.notes.front();
  }
}

TEST(Td0Image, ReadsADiskOfMoreThanEightyCylinders) {
  const std::vector<uint8_t> trd = testing::SampleTrdOf86Cylinders();
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced);
    DiskSectors disk;
    ASSERT_EQ(Read(testing::Td0Of(trd, {}, {advanced, 21, nullptr, 1}), disk), kTrdosOk);
    EXPECT_EQ(disk.cylinders, 86u);
    EXPECT_EQ(testing::DifferenceFromTrd(disk, trd), "");
  }
}

TEST(Td0Image, SectorsFlaggedBadOrWithoutDataAreDamagedOrMissing) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  const testing::SectorPlan plan{{0, 17, 300}, {8, 18, 2559}};
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced);
    DiskSectors disk;
    ASSERT_EQ(Read(testing::Td0Of(trd, plan, {advanced, 21, nullptr, 1}), disk), kTrdosOk);
    EXPECT_EQ(testing::DifferenceFromTrd(disk, trd, plan), "");
  }
}

TEST(Td0Image, DecodesEachEncodingOfABlock) {
  std::vector<uint8_t> mixed(256);
  for (std::size_t i = 0; i < 256; ++i)
    mixed[i] = static_cast<uint8_t>(i < 64 ? i : i < 192 ? 0xE5 : i * 3);
  struct Case {
    const char* what;
    std::vector<uint8_t> encoded;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  std::vector<uint8_t> raw = {0};
  raw.insert(raw.end(), mixed.begin(), mixed.end());
  cases.push_back({"as they are", raw, mixed});
  std::vector<uint8_t> pattern(256);
  for (std::size_t i = 0; i < 256; ++i) pattern[i] = i % 2 == 0 ? 0x12 : 0x34;
  cases.push_back({"one repeat", {1, 128, 0, 0x12, 0x34}, pattern});
  std::vector<uint8_t> twoRepeats(256, 0xE5);
  std::fill(twoRepeats.begin(), twoRepeats.begin() + 100, 0);
  cases.push_back({"two repeats", {1, 50, 0, 0, 0, 78, 0, 0xE5, 0xE5}, twoRepeats});
  // Runs: 64 bytes as they are, 0xE5 x 128 as a 4-byte pattern 32 times, 64 as they are.
  std::vector<uint8_t> runs = {2, 0, 64};
  runs.insert(runs.end(), mixed.begin(), mixed.begin() + 64);
  runs.insert(runs.end(), {2, 32, 0xE5, 0xE5, 0xE5, 0xE5, 0, 64});
  runs.insert(runs.end(), mixed.begin() + 192, mixed.end());
  cases.push_back({"runs", runs, mixed});
  // An 8-byte pattern (n = 3) 32 times.
  std::vector<uint8_t> eight(256);
  for (std::size_t i = 0; i < 256; ++i) eight[i] = static_cast<uint8_t>(i % 8 + 1);
  cases.push_back({"runs of an 8-byte pattern", {2, 3, 32, 1, 2, 3, 4, 5, 6, 7, 8}, eight});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk;
    ASSERT_EQ(Read(OneTrack({SectorOf(1, c.data, c.encoded)}), disk), kTrdosOk);
    EXPECT_EQ(disk.cylinders, 1u);
    EXPECT_EQ(disk.sides, 1u);
    EXPECT_EQ(disk.states[0], SectorState::Good);
    EXPECT_EQ(std::vector<uint8_t>(disk.bytes.begin(), disk.bytes.begin() + 256), c.data);
    EXPECT_TRUE(disk.notes.empty());
  }
}

TEST(Td0Image, BlocksThatDoNotDecodeToTheirSectorAreDamage) {
  const std::vector<uint8_t> zeros(256, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> encoded;
    const char* note;
  };
  const char* shortNote = "decodes to fewer bytes than its sector holds";
  const char* longNote = "decodes to more bytes than its sector holds";
  const Case cases[] = {
      {"too few bytes as they are", {0, 1, 2, 3}, shortNote},
      {"too many repeats", {1, 0xFF, 0xFF, 0, 0}, longNote},
      {"a run past the sector", {2, 1, 200, 0, 0}, longNote},
      {"a pattern longer than a sector", {2, 14, 1, 0}, longNote},
      {"a run cut inside its pattern", {2, 3, 10, 1, 2, 3}, shortNote},
      {"a literal cut inside its bytes", {2, 0, 100, 1, 2}, shortNote},
      {"an encoding of no kind", {7, 1, 2}, "has an encoding of an unknown kind"},
      {"a block of no bytes", {}, shortNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk;
    ASSERT_EQ(Read(OneTrack({SectorOf(1, zeros, c.encoded), SectorOf(2, zeros, {1, 128, 0, 0, 0})}),
                   disk),
              kTrdosOk);
    EXPECT_EQ(disk.states[0], SectorState::Damaged);
    EXPECT_EQ(disk.states[1], SectorState::Good) << "the next sector is read after it";
    ASSERT_EQ(disk.notes.size(), 1u);
    EXPECT_EQ(disk.notes[0],
              std::string("the data block of sector 1 on cylinder 0, head 0 ") + c.note);
  }
}

TEST(Td0Image, DataThatFailTheirSectorsCrcAreDamage) {
  std::vector<uint8_t> data(256, 0x11);
  std::vector<uint8_t> sector = SectorOf(1, data, {1, 128, 0, 0x11, 0x11});
  sector[5] ^= 1;
  DiskSectors disk;
  ASSERT_EQ(Read(OneTrack({sector}), disk), kTrdosOk);
  EXPECT_EQ(disk.states[0], SectorState::Damaged);
  EXPECT_EQ(disk.bytes[0], 0x11);
}

TEST(Td0Image, AStreamThatEndsEarlyKeepsWhatItHolds) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  std::vector<uint8_t> image = testing::Td0Of(trd).front();
  image.resize(image.size() / 2);
  DiskSectors disk;
  ASSERT_EQ(Read(image, disk), kTrdosOk);
  EXPECT_EQ(disk.states[0], SectorState::Good);
  EXPECT_EQ(disk.states.back(), SectorState::Missing);
  ASSERT_FALSE(disk.notes.empty());
  EXPECT_EQ(disk.notes.back(),
            "the image ends before its end marker: the tracks from there on are missing");
  // A set whose second volume is not given reads the same way.
  const std::vector<std::vector<uint8_t>> set = testing::Td0Of(trd, {}, {false, 21, nullptr, 2});
  ASSERT_EQ(Read(set.front(), disk), kTrdosOk);
  EXPECT_EQ(disk.states[0], SectorState::Good);
  EXPECT_EQ(disk.notes.back(),
            "the image ends before its end marker: the tracks from there on are missing");
}

TEST(Td0Image, HeadersAndVolumesThatLieAreRefused) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  const std::vector<std::vector<uint8_t>> set = testing::Td0Of(trd, {}, {true, 21, nullptr, 3});
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> files;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"no file", {}, kTd0NoSignature});
  cases.push_back({"empty", {{}}, kTd0NoSignature});
  cases.push_back({"another signature", {{'T', 'd', 0, 0}}, kTd0NoSignature});
  cases.push_back({"a header cut short", {{set[0].begin(), set[0].begin() + 11}}, kTd0BadHeader});
  std::vector<uint8_t> crc = set[0];
  crc[10] ^= 1;
  cases.push_back({"a header's CRC", {crc}, kTd0BadHeader});
  std::vector<uint8_t> old = set[0];
  old[4] = 0x10;
  StoreLittle16(old.data() + 10, TeleDiskCrc16(old.data(), 10));
  cases.push_back({"compressed by 1.x", {old}, kTd0OldCompression});
  cases.push_back({"volumes out of order", {set[0], set[2], set[1]}, kTd0BadVolume});
  std::vector<uint8_t> otherSet = set[1];
  otherSet[3] ^= 1;
  StoreLittle16(otherSet.data() + 10, TeleDiskCrc16(otherSet.data(), 10));
  cases.push_back({"a volume of another set", {set[0], otherSet, set[2]}, kTd0BadVolume});
  std::vector<uint8_t> normal = set[1];
  normal[0] = 'T';
  normal[1] = 'D';
  StoreLittle16(normal.data() + 10, TeleDiskCrc16(normal.data(), 10));
  cases.push_back({"a normal volume in a compressed set", {set[0], normal, set[2]}, kTd0BadVolume});
  cases.push_back({"a later volume alone first", {set[1]}, kTrdosOk});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk;
    disk.cylinders = 7;
    EXPECT_EQ(Read(c.files, disk), c.result);
    if (c.result != kTrdosOk) {
      EXPECT_EQ(disk.cylinders, 7u);
    }
  }
}

TEST(Td0Image, AStreamThatExpandsPastTheLimitIsRefused) {
  std::vector<uint8_t> image = {'t', 'd', 0, 0, 21, 0, 3, 0, 0, 2, 0, 0};
  StoreLittle16(image.data() + 10, TeleDiskCrc16(image.data(), 10));
  const std::vector<uint8_t> packed =
      testing::CompressLzhuf(std::vector<uint8_t>(kTd0LargestStream + 1, 0));
  image.insert(image.end(), packed.begin(), packed.end());
  DiskSectors disk;
  EXPECT_EQ(Read(image, disk), kTd0TooLarge);
}

TEST(Td0Image, SignatureNeedsTheHeadersCrc) {
  const std::vector<uint8_t> image = testing::Td0Of(testing::SampleTrd()).front();
  EXPECT_TRUE(IsTd0Image(image.data(), 12));
  EXPECT_FALSE(IsTd0Image(image.data(), 11));
  std::vector<uint8_t> bad(image.begin(), image.begin() + 12);
  bad[9] ^= 1;
  EXPECT_FALSE(IsTd0Image(bad.data(), 12));
}

TEST(Lzhuf, ExpandsWhatTheCompressorMakes) {
  std::vector<uint8_t> noise(20000);
  uint32_t seed = 7;
  for (uint8_t& byte : noise) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  std::vector<uint8_t> text;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "line " + std::to_string(i * i % 97) + " of the text\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Enough zeros that the code tree's counts are halved many times over.
  const Case cases[] = {
      {"nothing", {}},
      {"one byte", {0x41}},
      {"blanks, as the window starts", std::vector<uint8_t>(100, ' ')},
      {"zeros", std::vector<uint8_t>(3000000, 0)},
      {"noise", noise},
      {"text", text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> packed = testing::CompressLzhuf(c.bytes);
    std::vector<uint8_t> expanded;
    ASSERT_TRUE(ExpandLzhuf(packed.data(), packed.size(), c.bytes.size() + 8, expanded));
    // The last byte's spare bits may spell a short code or two; what comes before is exact.
    ASSERT_GE(expanded.size(), c.bytes.size());
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), expanded.begin()));
  }
}

TEST(Lzhuf, StopsAtTheLimit) {
  const std::vector<uint8_t> packed = testing::CompressLzhuf(std::vector<uint8_t>(10000, 3));
  std::vector<uint8_t> expanded;
  EXPECT_FALSE(ExpandLzhuf(packed.data(), packed.size(), 5000, expanded));
  EXPECT_EQ(expanded.size(), 5000u);
}

TEST(Lzhuf, TheDistanceCodeIsAPrefixCodeOfSixtyFourValues) {
  // Known codes at each length's first value, and the lengths fill the code space exactly.
  const std::pair<uint32_t, uint8_t> known[] = {{0, 0x00},  {1, 0x20},  {4, 0x50}, {12, 0x90},
                                                {24, 0xC0}, {48, 0xF0}, {63, 0xFF}};
  for (const auto& [upper, code] : known) EXPECT_EQ(LzhufDistanceCode(upper), code) << upper;
  uint32_t space = 0;
  for (uint32_t upper = 0; upper < 64; ++upper) space += 256u >> LzhufDistanceCodeLength(upper);
  EXPECT_EQ(space, 256u);
}

}  // namespace
}  // namespace morvex
