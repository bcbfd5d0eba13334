// td0_set_test.cc: the continuation files of a TeleDisk set joined from a host of files in
// memory: a whole set reads as the disk, a set short of a file reads up to it, and files that
// are no next volume are passed over and named.
#include "trdos/td0_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/format.h"
#include "platform/memory_host.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "trdos/td0_image.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

struct Joined {
  uint32_t files = 0;
  std::vector<std::string> notes;
  DiskSectors disk;
};

// Joins the set beside `name` (the first of `files`, whose names they are) and reads it.
Joined Join(const std::vector<MemoryFile>& files, const std::string& name) {
  std::vector<MemoryFile> held = files;
  MemoryHost host;
  host.memoryFiles = &held;
  std::vector<uint8_t> bytes = held.front().bytes;
  Joined joined;
  joined.files = JoinTd0Continuations(host, name, bytes, joined.notes);
  EXPECT_EQ(ReadTd0Image(bytes.data(), bytes.size(), joined.disk), kTrdosOk);
  EXPECT_EQ(host.openFiles, 0);
  return joined;
}

TEST(Td0Set, TheWholeSetReadsAsTheDisk) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced);
    const std::vector<std::vector<uint8_t>> set =
        testing::Td0Of(trd, {}, {advanced, 21, nullptr, 3});
    const Joined joined =
        Join({{"GAME.TD0", set[0]}, {"GAME.TD1", set[1]}, {"GAME.TD2", set[2]}}, "GAME.TD0");
    EXPECT_EQ(joined.files, 2u);
    EXPECT_TRUE(joined.notes.empty());
    EXPECT_EQ(testing::DifferenceFromTrd(joined.disk, trd), "");
  }
}

TEST(Td0Set, FilesThatAreNoNextVolumeEndTheSet) {
  const std::vector<uint8_t> trd = testing::SampleTrd();
  const std::vector<std::vector<uint8_t>> set = testing::Td0Of(trd, {}, {false, 21, nullptr, 3});
  std::vector<uint8_t> otherSet = set[1];
  otherSet[3] ^= 1;
  StoreLittle16(otherSet.data() + 10, TeleDiskCrc16(otherSet.data(), 10));
  struct Case {
    const char* what;
    std::vector<MemoryFile> files;
    const char* name;
    uint32_t joined;
    const char* note;  // "" for none
  };
  const Case cases[] = {
      {"a set short of its last file", {{"d.td0", set[0]}, {"d.td1", set[1]}}, "d.td0", 1, ""},
      {"volumes out of order",
       {{"d.td0", set[0]}, {"d.td1", set[2]}, {"d.td2", set[1]}},
       "d.td0",
       0,
       "d.td1 is not the next volume of the set; the set is read without it"},
      {"a volume of another set",
       {{"d.td0", set[0]}, {"d.td1", otherSet}},
       "d.td0",
       0,
       "d.td1 is not the next volume of the set; the set is read without it"},
      {"a name that ends in no 0", {{"d.tdx", set[0]}, {"d.td1", set[1]}}, "d.tdx", 0, ""},
      {"a later volume first", {{"d.td0", set[1]}, {"d.td1", set[2]}}, "d.td0", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Joined joined = Join(c.files, c.name);
    EXPECT_EQ(joined.files, c.joined);
    ASSERT_EQ(joined.notes.size(), std::string(c.note).empty() ? 0u : 1u);
    if (!joined.notes.empty()) {
      EXPECT_EQ(joined.notes[0], c.note);
    }
    // Whatever was joined, the disk read is the part the stream holds: its first sector.
    EXPECT_EQ(
        joined.disk.states.empty() ? SectorState::Missing : joined.disk.states[0],
        std::string(c.what) == "a later volume first" ? SectorState::Missing : SectorState::Good);
  }
}

}  // namespace
}  // namespace morvex
