// Tests of the built morvex-image program on the real file system, each in a fresh directory:
// real files from a chain of volumes into both formats, a full disk, and outputs in the way
// (a symbolic link, a directory, a missing directory). No temporary file is ever left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/test_data.h"
#include "trdos/scl_container.h"
#include "trdos/trd_image.h"

namespace morvex::testing {
namespace {

struct Source {
  const char* file;
  const char* name;
  uint8_t type;
  uint8_t flags;  // bit 0: text
};
constexpr Source kSources[] = {
    {"zx/basic-come3.bas", "COME3", 'B', 0},      {"zx/code-memoedit4.bin", "MEMOEDIT", 'C', 0},
    {"zx/code-opense-rom.bin", "OPENSE", 'C', 0}, {"zx/screen-navidad.scr", "NAVIDAD", 'C', 0},
    {"zx/tap-tmsim.tap", "TMSIM", 'C', 0},        {"zx/text-realdebug.txt", "REALDEBG", 'C', 1},
    {"zx/text-sped52.txt", "SPED52", 'C', 1},
};

std::string NameOf(const TrdosFile& file) {
  std::string name(file.name.begin(), file.name.end());
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// The real files imploded, then each stored as well under a name ending in '~': more than one
// full volume of archive.
struct Fixture {
  std::vector<Volume> volumes;
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> contents;
};
Fixture RealFiles() {
  Fixture fixture;
  std::vector<Entry> stored;
  std::vector<Entry> imploded;
  for (const Source& source : kSources) {
    const std::vector<uint8_t> content = ReadTestData(source.file);
    imploded.push_back(ImplodedEntry(source.name, source.type, source.flags, content));
    fixture.names.push_back(source.name);
    fixture.contents.push_back(content);
  }
  for (const Source& source : kSources) {
    const std::string name = std::string(source.name).substr(0, 7) + "~";
    const std::vector<uint8_t> content = ReadTestData(source.file);
    stored.push_back(StoredEntry(name, source.type, content));
    fixture.names.push_back(name);
    fixture.contents.push_back(content);
  }
  imploded.insert(imploded.end(), stored.begin(), stored.end());
  fixture.volumes = VolumeSet("GAMES", StreamBytes(imploded), "GAMES");
  return fixture;
}

TEST(MorvexImageProgram, WritesRealFilesFromAChainOfVolumesIntoBothFormats) {
  const Fixture fixture = RealFiles();
  ASSERT_EQ(fixture.volumes.size(), 2u);
  TemporaryDirectory directory;
  WriteVolumes(directory.path(), fixture.volumes);

  for (const char* output : {"games.trd", "games.scl"}) {
    SCOPED_TRACE(output);
    const RunResult result = RunProgram("morvex-image", {output, "GAMES.$Z0"}, directory.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, "");
    const std::vector<uint8_t> bytes = ReadBytes(directory.File(output));
    std::vector<TrdosFile> files;
    TrdDiskInfo info;
    const int read = std::string(output).ends_with(".scl")
                         ? ReadSclContainer(bytes.data(), bytes.size(), files)
                         : ReadTrdImage(bytes.data(), bytes.size(), files, info);
    ASSERT_EQ(read, kTrdosOk);
    ASSERT_EQ(files.size(), fixture.names.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(fixture.names[i]);
      const std::vector<uint8_t>& content = fixture.contents[i];
      EXPECT_EQ(NameOf(files[i]), fixture.names[i]);
      EXPECT_EQ(files[i].length, content.size());
      EXPECT_EQ(files[i].sectors, (content.size() + 255) / 256);
      EXPECT_TRUE(std::equal(content.begin(), content.end(), files[i].data.begin()));
    }
    if (info.diskType != 0) {
      EXPECT_EQ(std::string(info.label.begin(), info.label.end()), "GAMES   ");
    }
  }
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"GAMES.$Z0", "GAMES.$Z1", "games.scl", "games.trd"}));
}

TEST(MorvexImageProgram, FullDiskLeavesNoFile) {
  if (!kFileSizeLimits) GTEST_SKIP() << "no file size limit to stand for a full disk";
  TemporaryDirectory directory;
  WriteVolumes(directory.path(),
               SingleArchive("GAME", StreamBytes({StoredEntry("ONE", 'C', SampleBytes(3000, 1))})));
  for (long limit : {0L, 4096L, 655359L}) {
    SCOPED_TRACE(limit);
    RunOptions options;
    options.fileSizeLimit = limit;
    const RunResult result =
        RunProgram("morvex-image", {"disk.trd", "GAME"}, directory.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError,
              "morvex-image: can't write disk.trd.tmp (is the disk full?); nothing written\n");
    EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"GAME.$Z"});
  }
  RunOptions options;
  options.fileSizeLimit = 655360;  // exactly the image
  EXPECT_EQ(RunProgram("morvex-image", {"disk.trd", "GAME"}, directory.path(), options).exitStatus,
            0);
  EXPECT_EQ(ReadBytes(directory.File("disk.trd")).size(), 655360u);
}

TEST(MorvexImageProgram, OutputsInTheWay) {
  const std::vector<Volume> archive =
      SingleArchive("GAME", StreamBytes({StoredEntry("ONE", 'C', SampleBytes(10, 2))}));
  {
    SCOPED_TRACE("a directory of that name");
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), archive);
    ASSERT_TRUE(MakeDirectory(directory.File("disk.trd")));
    const RunResult result = RunProgram("morvex-image", {"disk.trd", "GAME"}, directory.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError,
              "morvex-image: can't rename disk.trd.tmp to disk.trd; nothing written\n");
    EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"GAME.$Z", "disk.trd"}));
  }
  {
    SCOPED_TRACE("a directory that does not exist");
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), archive);
    const RunResult result =
        RunProgram("morvex-image", {"none/disk.trd", "GAME"}, directory.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError,
              "morvex-image: can't create a temporary file beside none/disk.trd; nothing "
              "written\n");
  }
  {
    SCOPED_TRACE("a symbolic link is refused, and replaced itself with -f");
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), archive);
    WriteBytes(directory.File("target"), {'k', 'e', 'e', 'p'});
    // Last of the cases, as a user who may make no link skips it.
    if (!MakeSymbolicLink("target", directory.File("disk.scl"))) {
      GTEST_SKIP() << "this user may make no symbolic link here";
    }
    RunResult result = RunProgram("morvex-image", {"disk.scl", "GAME"}, directory.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError, "morvex-image: disk.scl exists; -f replaces it\n");
    result = RunProgram("morvex-image", {"-f", "disk.scl", "GAME"}, directory.path());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(ReadBytes(directory.File("target")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(IsSymbolicLink(directory.File("disk.scl")));
    EXPECT_EQ(ReadBytes(directory.File("disk.scl")).size(), 8 + 1 + 14 + 256 + 4u);
  }
}

}  // namespace
}  // namespace morvex::testing
