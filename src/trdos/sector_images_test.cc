// sector_images_test.cc: the .fdi, .udi and TeleDisk kinds through the registry of input kinds:
// read to the same catalogue and files as the .trd their images were written from; planted damage
// reaches the catalogue as the files' damage, and what the image's reader read past reaches the
// catalogue's notes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fdi_writer.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "support/test_data.h"
#include "support/udi_writer.h"
#include "trdos/disk_catalogue.h"
#include "trdos/input_kind.h"

namespace morvex {
namespace {

struct Format {
  const char* what;
  InputKind kind;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, const testing::SectorPlan&)>
      write;
};

std::vector<Format> Formats() {
  return {
      {"fdi", InputKind::FdiImage,
       [](const std::vector<uint8_t>& trd, const testing::SectorPlan& plan) {
         return testing::FdiOf(trd, plan);
       }},
      {"udi", InputKind::UdiImage,
       [](const std::vector<uint8_t>& trd, const testing::SectorPlan& plan) {
         return testing::UdiOf(trd, plan);
       }},
      {"td0 normal", InputKind::Td0Image,
       [](const std::vector<uint8_t>& trd, const testing::SectorPlan& plan) {
         return testing::Td0Of(trd, plan).front();
       }},
      {"td0 advanced", InputKind::Td0Image,
       [](const std::vector<uint8_t>& trd, const testing::SectorPlan& plan) {
         return testing::Td0Of(trd, plan, {true, 21, "with a comment", 1}).front();
       }},
  };
}

std::vector<std::vector<uint8_t>> Disks() {
  return {testing::SampleTrd(), testing::ReadTestData("trdos/savetrd1.trd.gz"),
          testing::ReadTestData("trdos/savetrd_basic_vars.trd.gz")};
}

void ExpectSameFile(const DiskFile& got, const DiskFile& expected) {
  EXPECT_EQ(got.name, expected.name);
  EXPECT_EQ(got.type, expected.type);
  EXPECT_EQ(got.start, expected.start);
  EXPECT_EQ(got.length, expected.length);
  EXPECT_EQ(got.sectors, expected.sectors);
  EXPECT_EQ(got.firstTrack, expected.firstTrack);
  EXPECT_EQ(got.firstSector, expected.firstSector);
  EXPECT_EQ(got.deleted, expected.deleted);
  EXPECT_TRUE(got.data == expected.data);
}

TEST(SectorImages, ReadToTheCatalogueAndFilesOfTheirTrd) {
  for (const std::vector<uint8_t>& trd : Disks()) {
    DiskCatalogue expected;
    ASSERT_EQ(ReadImageCatalogue(InputKind::TrdImage, trd.data(), trd.size(), expected), kTrdosOk);
    ASSERT_FALSE(expected.files.empty());
    for (const Format& format : Formats()) {
      SCOPED_TRACE(format.what);
      const std::vector<uint8_t> image = format.write(trd, {});
      EXPECT_GE(LargestFileOfKind(format.kind), image.size());
      DiskCatalogue got;
      ASSERT_EQ(ReadImageCatalogue(format.kind, image.data(), image.size(), got), kTrdosOk);
      EXPECT_EQ(got.hasDiskInfo, expected.hasDiskInfo);
      EXPECT_EQ(got.info.label, expected.info.label);
      EXPECT_EQ(got.info.freeSectors, expected.info.freeSectors);
      ASSERT_EQ(got.files.size(), expected.files.size());
      for (std::size_t i = 0; i < got.files.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameFile(got.files[i], expected.files[i]);
        EXPECT_TRUE(IsWholeFile(got.files[i]));
      }
      std::vector<TrdosFile> files;
      InputReading reading;
      ASSERT_EQ(ReadTrdosFiles(format.kind, image.data(), image.size(), files, reading), kTrdosOk);
      EXPECT_TRUE(reading.leftOut.empty());
    }
  }
}

TEST(SectorImages, PlantedDamageIsTheFilesDamage) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  DiskCatalogue whole;
  ASSERT_EQ(ReadImageCatalogue(InputKind::TrdImage, trd.data(), trd.size(), whole), kTrdosOk);
  // The sample's second file ("screen", 27 sectors) starts at track 1, sector 2: a damaged
  // sector at its fourth and a missing one at its tenth; the other files stay whole.
  ASSERT_EQ(whole.files.size(), 3u);
  ASSERT_EQ(whole.files[1].firstTrack, 1);
  ASSERT_EQ(whole.files[1].firstSector, 2);
  const std::size_t first = 16 + 2;
  const testing::SectorPlan plan{{first + 3}, {first + 9}};
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.what);
    const std::vector<uint8_t> image = format.write(trd, plan);
    DiskCatalogue got;
    ASSERT_EQ(ReadImageCatalogue(format.kind, image.data(), image.size(), got), kTrdosOk);
    ASSERT_EQ(got.files.size(), 3u);
    EXPECT_TRUE(IsWholeFile(got.files[0]));
    EXPECT_TRUE(IsWholeFile(got.files[2]));
    EXPECT_EQ(got.files[1].damagedSectors, 1);
    EXPECT_EQ(got.files[1].missingSectors, 1);
    EXPECT_EQ(got.files[1].soundSectors, 3);
    std::vector<TrdosFile> files;
    InputReading reading;
    ASSERT_EQ(ReadTrdosFiles(format.kind, image.data(), image.size(), files, reading), kTrdosOk);
    ASSERT_EQ(files.size(), 2u) << "the damaged file is left out";
    ASSERT_EQ(reading.leftOut.size(), 1u);
    EXPECT_NE(reading.leftOut[0].find("\"screen.C\""), std::string::npos) << reading.leftOut[0];
  }
}

TEST(SectorImages, WhatTheImagesReaderReadPastIsInTheCatalogueNotes) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  testing::UdiOptions options;
  options.wrongCrc32 = true;
  const std::vector<uint8_t> image = testing::UdiOf(trd, {}, options);
  DiskCatalogue catalogue;
  ASSERT_EQ(ReadImageCatalogue(InputKind::UdiImage, image.data(), image.size(), catalogue),
            kTrdosOk);
  ASSERT_FALSE(catalogue.notes.empty());
  EXPECT_EQ(catalogue.notes[0],
            "the closing CRC-32 does not match; the sectors are checked by their own CRCs");
  EXPECT_EQ(catalogue.files.size(), 3u);
}

TEST(SectorImages, RefusalsComeWithTheirFormatsMessage) {
  std::vector<uint8_t> compressed = testing::UdiOf(testing::SampleTrd());
  compressed[0] = 'u';
  compressed[1] = 'd';
  compressed[2] = 'i';
  const std::size_t head = std::min(compressed.size(), kSignatureHeadSize);
  ASSERT_EQ(KindOfContent(compressed.data(), head, compressed.size()), InputKind::UdiImage);
  DiskCatalogue catalogue;
  const int result =
      ReadImageCatalogue(InputKind::UdiImage, compressed.data(), compressed.size(), catalogue);
  EXPECT_EQ(result, kUdiCompressed);
  EXPECT_STREQ(TrdosErrorMessage(result),
               "a compressed .udi image (udi!): only uncompressed ones are read");
}

}  // namespace
}  // namespace morvex
