// Tests of where morvex-scan -x puts each archive: a folder (or with --trd and --scl an image)
// named after the file name of its first volume, so that no two archives ever share one; on a
// disk image the archive's own name, NAME@N where two share it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

std::vector<uint8_t> OneEntry(const char* name, uint32_t seed) {
  return StreamBytes({StoredEntry(name, 'C', SampleBytes(100, seed))});
}

TEST(ScanLayout, EveryArchiveGetsAPlaceOfItsOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;                                      // after -x out
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;  // folder: files
  };
  const Case cases[] = {
      {"a single archive and a set of one name, in one folder",
       {"hob"},
       {{"out/ALPHA.$Z", {"one.$C"}}, {"out/ALPHA.$Z0", {"two.$C"}}}},
      {"two archives of one name on one image",
       {"disks"},
       {{"out/twins.trd/TWIN@1", {"left.$C"}}, {"out/twins.trd/TWIN@2", {"right.$C"}}}},
      {"an image beside an archive of its stem, as images",
       {"--trd", "side"},
       {{"out", {"GAME.$Z.trd", "GAME.trd"}}, {"out/GAME.trd", {"INNER.trd"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    ASSERT_TRUE(MakeDirectory(directory.File("hob")));
    ASSERT_TRUE(MakeDirectory(directory.File("disks")));
    ASSERT_TRUE(MakeDirectory(directory.File("side")));
    WriteVolumes(directory.File("hob"), SingleArchive("ALPHA", OneEntry("one", 1), "ALPHA"));
    WriteVolumes(directory.File("hob"), VolumeSet("ALPHA", OneEntry("two", 2), "ALPHA"));
    // Two archives whose own name is TWIN, put on one image as they are.
    WriteVolumes(directory.path(), SingleArchive("TWIN1", OneEntry("left", 3), "TWIN"));
    WriteVolumes(directory.path(), SingleArchive("TWIN2", OneEntry("right", 4), "TWIN"));
    ASSERT_EQ(RunProgram("morvex-image", {"--as-is", "disks/twins.trd", "TWIN1.$Z", "TWIN2.$Z"},
                         directory.path())
                  .exitStatus,
              0);
    // GAME.$Z beside GAME.trd, an image that holds an archive of its own.
    WriteVolumes(directory.File("side"), SingleArchive("GAME", OneEntry("game", 5), "GAME"));
    WriteVolumes(directory.path(), SingleArchive("INNER", OneEntry("inner", 6), "INNER"));
    ASSERT_EQ(RunProgram("morvex-image", {"--as-is", "side/GAME.trd", "INNER.$Z"}, directory.path())
                  .exitStatus,
              0);
    std::vector<std::string> arguments = {"-q", "-x", "out"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult run = RunProgram("morvex-scan", arguments, directory.path());
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
    for (const auto& [folder, files] : c.expected) {
      SCOPED_TRACE(folder);
      std::vector<std::string> found = ListDirectory(directory.File(folder));
      // Only the names asked about: a folder may hold others too.
      std::vector<std::string> asked;
      for (const std::string& name : found) {
        if (std::find(files.begin(), files.end(), name) != files.end()) asked.push_back(name);
      }
      EXPECT_EQ(asked, files) << ::testing::PrintToString(found);
    }
  }
}

}  // namespace
}  // namespace morvex::testing
