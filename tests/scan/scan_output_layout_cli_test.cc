// Tests of where morvex-scan -x puts each archive: a folder (or with --trd and --scl an image)
// named after the file name of its first volume, so that no two archives ever share one; on a
// disk image the archive's own name, NAME@N where two share it. And of what it does with what
// is there already: the same bytes are left alone, a differing file gets a new name, is replaced
// or is kept, as the options say; a link or a folder in the way is never written through.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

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
      {"two paths of the same layout",
       {"twin/a", "twin/b"},
       {{"out/twin/a/GAME.$Z", {"a.$C"}}, {"out/twin/b/GAME.$Z", {"b.$C"}}}},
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
    ASSERT_TRUE(MakeDirectory(directory.File("twin")));
    ASSERT_TRUE(MakeDirectory(directory.File("twin/a")));
    ASSERT_TRUE(MakeDirectory(directory.File("twin/b")));
    WriteVolumes(directory.File("twin/a"), SingleArchive("GAME", OneEntry("a", 7), "GAME"));
    WriteVolumes(directory.File("twin/b"), SingleArchive("GAME", OneEntry("b", 8), "GAME"));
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

TEST(ScanLayout, ReRunsDuplicateNothing) {
  const std::vector<uint8_t> entryFile = [] {
    HobetaFile file;
    file.name = "one";
    file.start = 0;
    file.length = 100;
    file.data = SampleBytes(100, 1);
    return HobetaBytes(file);
  }();
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  enum class InTheWay { Nothing, Same, Differing, DifferingThenSame, Link, Folder };
  struct Case {
    const char* what;
    InTheWay inTheWay;
    std::vector<std::string> options;
    std::vector<std::string> files;  // in out/ALPHA.$Z afterwards
    const char* counts;              // the summary's
    bool nameHoldsTheEntry;          // one.$C holds the entry's file afterwards
  };
  const Case cases[] = {
      {"a first run", InTheWay::Nothing, {}, {"one.$C"}, "1 written, 0 already there", true},
      {"a run again", InTheWay::Same, {}, {"one.$C"}, "0 written, 1 already there", true},
      {"again, with --overwrite",
       InTheWay::Same,
       {"--overwrite"},
       {"one.$C"},
       "0 written, 1 already there, 0 replaced",
       true},
      {"a differing file: a new name",
       InTheWay::Differing,
       {},
       {"one.$C", "one.$C0"},
       "1 written, 0 already there, 0 replaced, 0 kept",
       false},
      {"a differing file, --overwrite",
       InTheWay::Differing,
       {"--overwrite"},
       {"one.$C"},
       "0 written, 0 already there, 1 replaced, 0 kept",
       true},
      {"a differing file, -f",
       InTheWay::Differing,
       {"-f"},
       {"one.$C"},
       "0 written, 0 already there, 1 replaced, 0 kept",
       true},
      {"a differing file, --no-clobber",
       InTheWay::Differing,
       {"--no-clobber"},
       {"one.$C"},
       "0 written, 0 already there, 0 replaced, 1 kept",
       false},
      {"the same bytes under a suffixed name",
       InTheWay::DifferingThenSame,
       {"--overwrite"},
       {"one.$C", "one.$C0"},
       "0 written, 1 already there, 0 replaced",
       false},
      {"a link to the same bytes is no file of ours",
       InTheWay::Link,
       {},
       {"one.$C", "one.$C0"},
       "1 written, 0 already there",
       false},
      {"a link, --overwrite: the link itself is replaced",
       InTheWay::Link,
       {"--overwrite"},
       {"one.$C"},
       "0 written, 0 already there, 1 replaced",
       true},
      {"a folder is never replaced",
       InTheWay::Folder,
       {"--overwrite"},
       {"one.$C", "one.$C0"},
       "1 written, 0 already there, 0 replaced",
       false},
      {"a folder, --no-clobber",
       InTheWay::Folder,
       {"--no-clobber"},
       {"one.$C"},
       "0 written, 0 already there, 0 replaced, 1 kept",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    ASSERT_TRUE(MakeDirectory(directory.File("hob")));
    Entry entry = StoredEntry("one", 'C', SampleBytes(100, 1));
    entry.header.start = 0;
    WriteVolumes(directory.File("hob"), SingleArchive("ALPHA", StreamBytes({entry}), "ALPHA"));
    ASSERT_TRUE(MakeDirectory(directory.File("out")));
    ASSERT_TRUE(MakeDirectory(directory.File("out/ALPHA.$Z")));
    const std::string at = directory.File("out/ALPHA.$Z/one.$C");
    WriteBytes(directory.File("target"), entryFile);
    switch (c.inTheWay) {
      case InTheWay::Nothing:
        break;
      case InTheWay::Same:
        WriteBytes(at, entryFile);
        break;
      case InTheWay::Differing:
        WriteBytes(at, mine);
        break;
      case InTheWay::DifferingThenSame:
        WriteBytes(at, mine);
        WriteBytes(at + "0", entryFile);
        break;
      case InTheWay::Link:
#if defined(_WIN32)
        continue;  // Wine says it made a link and makes none
#else
        ASSERT_EQ(symlink("../../target", at.c_str()), 0);
        break;
#endif
      case InTheWay::Folder:
        ASSERT_TRUE(MakeDirectory(at));
        break;
    }
    std::vector<std::string> arguments = {"-x", "out"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("hob");
    const RunResult run = RunProgram("morvex-scan", arguments, directory.path());
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_NE(run.standardOutput.find(std::string("; files: ") + c.counts), std::string::npos)
        << run.standardOutput;
    EXPECT_EQ(ListDirectory(directory.File("out/ALPHA.$Z")), c.files);
    // A folder in the way stays a folder.
    const bool holds =
        c.inTheWay != InTheWay::Folder && !IsSymbolicLink(at) && ReadBytes(at) == entryFile;
    EXPECT_EQ(holds, c.nameHoldsTheEntry);
    // What a link led to is never written.
    EXPECT_EQ(ReadBytes(directory.File("target")), entryFile);
    if (c.inTheWay == InTheWay::Differing && !c.nameHoldsTheEntry) {
      EXPECT_EQ(ReadBytes(at), mine);
    }
  }
}

TEST(ScanLayout, OverwriteAndNoClobberAskForExtraction) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--overwrite", "hob"}, "--overwrite and --no-clobber say what -x does"},
      {{"--no-clobber", "hob"}, "--overwrite and --no-clobber say what -x does"},
      {{"-x", "out", "-f", "--no-clobber", "hob"}, "--overwrite and --no-clobber exclude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TemporaryDirectory directory;
    const RunResult run = RunProgram("morvex-scan", c.arguments, directory.path());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.standardError.find(c.error), std::string::npos) << run.standardError;
    EXPECT_TRUE(ListDirectory(directory.path()).empty());
  }
}

}  // namespace
}  // namespace morvex::testing
