// disk_catalogue_test.cc: the catalogue reader over logical sectors with their states, as the
// readers of every sector-level format fill them: missing and damaged sectors of files and of the
// catalogue, files that share sectors, a catalogue sector that is not there.
#include "trdos/disk_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

TrdosFile File(char letter, uint8_t sectors) {
  TrdosFile file;
  file.name.fill(' ');
  file.name[0] = static_cast<uint8_t>(letter);
  file.type = 'C';
  file.length = static_cast<uint16_t>(sectors * 256);
  file.sectors = sectors;
  file.data.assign(sectors * 256u, static_cast<uint8_t>(letter));
  return file;
}

// A disk of files A (4 sectors from track 1, sector 0) and B (2 sectors after it), as sectors.
DiskSectors TwoFileDisk() {
  std::array<uint8_t, 8> label;
  label.fill(' ');
  std::vector<uint8_t> image;
  EXPECT_EQ(BuildTrdImage({File('A', 4), File('B', 2)}, label, image), kTrdWritten);
  DiskSectors disk;
  EXPECT_EQ(ReadTrdSectors(image.data(), image.size(), disk), kTrdosOk);
  return disk;
}

TEST(DiskCatalogue, SectorStatesCountAgainstTheirFiles) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, SectorState>> marks;
    uint8_t missingA, damagedA, soundA, missingB, damagedB;
    const char* troubleA;
    std::vector<std::string> runsA;  // where A's bad sectors lie (BadRunText)
  };
  const Case cases[] = {
      {"all good", {}, 0, 0, 4, 0, 0, "", {}},
      {"A's third sector missing",
       {{18, SectorState::Missing}},
       1,
       0,
       2,
       0,
       0,
       "1 of its 4 sectors is missing",
       {"offset 512, 256 bytes missing"}},
      {"A's first damaged, B's last missing",
       {{16, SectorState::Damaged}, {21, SectorState::Missing}},
       0,
       1,
       0,
       1,
       0,
       "1 of its 4 sectors is damaged",
       {"offset 0, 256 bytes damaged"}},
      {"A's last two: missing and damaged",
       {{18, SectorState::Missing}, {19, SectorState::Damaged}},
       1,
       1,
       2,
       0,
       0,
       "1 of its 4 sectors is missing, 1 damaged",
       {"offset 512, 256 bytes missing", "offset 768, 256 bytes damaged"}},
      {"A's middle two missing",
       {{17, SectorState::Missing}, {18, SectorState::Missing}},
       2,
       0,
       1,
       0,
       0,
       "2 of its 4 sectors are missing",
       {"offset 256, 512 bytes missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskSectors disk = TwoFileDisk();
    for (const auto& [sector, state] : c.marks) disk.states[sector] = state;
    DiskCatalogue catalogue;
    ASSERT_EQ(ReadDiskCatalogue(disk, catalogue), kTrdosOk);
    ASSERT_EQ(catalogue.files.size(), 2u);
    const DiskFile& a = catalogue.files[0];
    const DiskFile& b = catalogue.files[1];
    EXPECT_EQ(a.missingSectors, c.missingA);
    EXPECT_EQ(a.damagedSectors, c.damagedA);
    EXPECT_EQ(a.soundSectors, c.soundA);
    EXPECT_EQ(a.cutSectors, 0);
    EXPECT_EQ(b.missingSectors, c.missingB);
    EXPECT_EQ(b.damagedSectors, c.damagedB);
    EXPECT_EQ(SectorTrouble(a), c.troubleA);
    std::vector<std::string> runs;
    for (const BadSectorRun& run : a.badRuns) runs.push_back(BadRunText(run));
    EXPECT_EQ(runs, c.runsA);
    std::vector<TrdosFile> whole;
    std::vector<std::string> leftOut;
    TakeWholeFiles(catalogue, whole, leftOut);
    EXPECT_EQ(whole.size() + leftOut.size(), 2u);
  }
}

TEST(DiskCatalogue, TheCatalogueMustBeThere) {
  for (std::size_t sector = 0; sector < 9; ++sector) {
    SCOPED_TRACE(sector);
    DiskSectors disk = TwoFileDisk();
    disk.states[sector] = SectorState::Missing;
    DiskCatalogue catalogue;
    EXPECT_EQ(ReadDiskCatalogue(disk, catalogue), kTrdNoCatalogue);
    // Damaged, it is read as it is, and said so.
    disk.states[sector] = SectorState::Damaged;
    ASSERT_EQ(ReadDiskCatalogue(disk, catalogue), kTrdosOk);
    EXPECT_EQ(catalogue.notes,
              std::vector<std::string>{"the catalogue's sector " + std::to_string(sector + 1) +
                                       " is damaged; its entries are read as "
                                       "they are"});
  }
  DiskSectors empty;
  DiskCatalogue catalogue;
  EXPECT_EQ(ReadDiskCatalogue(empty, catalogue), kTrdNoCatalogue);
}

TEST(DiskCatalogue, FilesThatShareSectorsAreNoted) {
  DiskSectors disk = TwoFileDisk();
  disk.bytes[16 + 14] = 2;  // B starts at A's third sector
  DiskCatalogue catalogue;
  ASSERT_EQ(ReadDiskCatalogue(disk, catalogue), kTrdosOk);
  EXPECT_EQ(catalogue.notes, std::vector<std::string>{"\"B.C\" shares sectors with \"A.C\""});
  // A deleted file may share its sectors with anything.
  disk.bytes[16] = kDeletedFile;
  ASSERT_EQ(ReadDiskCatalogue(disk, catalogue), kTrdosOk);
  EXPECT_TRUE(catalogue.notes.empty());
  EXPECT_TRUE(catalogue.files[1].deleted);
}

}  // namespace
}  // namespace morvex
