// Tests of the built morvex-image program on the real file system, each in a fresh directory:
// real files from a chain of volumes into both formats, a full disk, and outputs in the way
// (a symbolic link, a directory, a missing directory). No temporary file is ever left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/fdi_writer.h"
#include "support/run_binary.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "support/test_data.h"
#include "support/udi_writer.h"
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

// What morvex-image says on the way, each case in a fresh folder holding GAME.$Z (ONE.C) and
// the set TRIO.$Z0 to TRIO.$Z2 (three entries over three volumes).
TEST(ImageProgram, WarningsThatMeanSomethingAndNoMore) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> runs;  // the last one is checked
    int status;
    std::string standardOutput;
    std::string standardError;
  };
  const std::string trio =
      "morvex-image: warning: the later volumes from TRIO.$Z share the name \"********.Z\" with "
      "the one from TRIO.$Z1, as the format names them; all are kept\n";
  const Case cases[] = {
      {"the report counts one file and one sector in the singular",
       {{"-v", "disk.trd", "GAME"}},
       0,
       "morvex-image: \"ONE.C\" from GAME: 1 sector\n"
       "morvex-image: wrote disk.trd: 1 file, 1 sector, 2543 free\n",
       ""},
      {"a name already on the appended disk is warned of",
       {{"disk.trd", "GAME"}, {"--append", "disk.trd", "GAME"}},
       0,
       "",
       "morvex-image: warning: \"ONE.C\" from GAME has the name and type of a file already on "
       "disk.trd; both are kept, and TR-DOS finds the one already there\n"},
      {"and on an appended container",
       {{"disk.scl", "GAME"}, {"--append", "disk.scl", "GAME"}},
       0,
       "",
       "morvex-image: warning: \"ONE.C\" from GAME has the name and type of a file already on "
       "disk.scl; both are kept, and TR-DOS finds the one already there\n"},
      {"the later volumes of a set put on as they are: one warning for the set",
       {{"--as-is", "disk.trd", "TRIO"}},
       0,
       "",
       trio},
      {"-q: no warning of what still went in",
       {{"disk.trd", "GAME"}, {"-q", "--append", "disk.trd", "GAME"}},
       0,
       "",
       ""},
      {"-q wins over -v", {{"-q", "-v", "--as-is", "disk.trd", "TRIO"}}, 0, "", ""},
      {"-q still says what is left out",
       {{"-q", "disk.trd", "GAME", "NONE"}},
       1,
       "",
       "morvex-image: can't open NONE: no such file, nor an archive NONE.$Z or NONE.$Z0\n"
       "morvex-image: wrote disk.trd without the 1 item left out above\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    WriteVolumes(directory.path(),
                 SingleArchive("GAME", StreamBytes({StoredEntry("ONE", 'C', SampleBytes(10, 2))})));
    WriteVolumes(directory.path(),
                 VolumeSet("TRIO",
                           StreamBytes({StoredEntry("A", 'C', SampleBytes(300, 1)),
                                        StoredEntry("B", 'C', SampleBytes(300, 2)),
                                        StoredEntry("C", 'C', SampleBytes(300, 3))}),
                           "TRIO", 300));
    RunResult run;
    for (const std::vector<std::string>& arguments : c.runs) {
      run = RunProgram("morvex-image", arguments, directory.path());
    }
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardOutput, c.standardOutput);
    EXPECT_EQ(run.standardError, c.standardError);
  }
}

// --ignore-checksum reads an archive volume whose header checksum alone is wrong, and says so;
// without it the volume ends the archive as in morvex.
TEST(ImageProgram, IgnoreChecksumTakesArchiveVolumes) {
  TemporaryDirectory directory;
  // Two volumes: the first a full one, as every volume followed by another is.
  const std::vector<Volume> volumes =
      VolumeSet("SET",
                StreamBytes({StoredEntry("A", 'C', SampleBytes(40000, 1)),
                             StoredEntry("B", 'C', SampleBytes(40000, 2))}),
                "SET");
  WriteVolumes(directory.path(), volumes);
  std::vector<uint8_t> second = ReadBytes(directory.File("SET.$Z1"));
  second[15] ^= 1;  // the checksum's low byte
  WriteBytes(directory.File("SET.$Z1"), second);
  const RunResult strict = RunProgram("morvex-image", {"strict.trd", "SET"}, directory.path());
  EXPECT_EQ(strict.exitStatus, 1);
  EXPECT_EQ(strict.standardError.rfind("morvex-image: SET.$Z1: not a valid Hobeta file; ", 0), 0u)
      << strict.standardError;
  const RunResult taken =
      RunProgram("morvex-image", {"--ignore-checksum", "taken.trd", "SET"}, directory.path());
  EXPECT_EQ(taken.exitStatus, 0);
  EXPECT_EQ(taken.standardError,
            "morvex-image: warning: SET: 1 volume read in spite of a wrong header checksum "
            "(--ignore-checksum)\n");
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
  const std::vector<uint8_t> image = ReadBytes(directory.File("taken.trd"));
  ASSERT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdosOk);
  EXPECT_EQ(files.size(), 2u);
}

}  // namespace
}  // namespace morvex::testing

namespace morvex::testing {
namespace {

// The sample disk as .fdi, .udi and TeleDisk images (normal and compressed): morvex-image copies
// their files into the same .trd as from the .trd itself; a file with a sector the image marks
// as damaged, or lacks, is left out and named, with exit status 1, and -l lists it so; a TeleDisk
// set in three files is read whole from its first.
TEST(MorvexImageProgram, CopiesTheFilesOfEverySectorImageFormat) {
  const std::vector<uint8_t> trd = SampleTrd();
  TemporaryDirectory directory;
  WriteBytes(directory.File("disk.trd"), trd);
  ASSERT_EQ(RunProgram("morvex-image", {"-q", "--label", "SAMPLE", "ref.trd", "disk.trd"},
                       directory.path())
                .exitStatus,
            0);
  const std::vector<uint8_t> expected = ReadBytes(directory.File("ref.trd"));
  // The second file, "screen" (27 sectors from track 1, sector 2): its sector 4 damaged, or
  // its sector 10 missing.
  const SectorPlan damaged{{16 + 2 + 3}, {}};
  const SectorPlan missing{{}, {16 + 2 + 9}};
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::vector<uint8_t> damagedImage;
    std::vector<uint8_t> missingImage;
  };
  const Case cases[] = {
      {"disk.fdi", FdiOf(trd), FdiOf(trd, damaged), FdiOf(trd, missing)},
      {"disk.udi", UdiOf(trd), UdiOf(trd, damaged), UdiOf(trd, missing)},
      {"disk.td0", Td0Of(trd).front(), Td0Of(trd, damaged).front(), Td0Of(trd, missing).front()},
      {"packed.td0", Td0Of(trd, {}, {true, 21, "a comment", 1}).front(),
       Td0Of(trd, damaged, {true, 21, nullptr, 1}).front(),
       Td0Of(trd, missing, {true, 21, nullptr, 1}).front()},
  };
  // A TeleDisk set of three files, its continuation files found beside the first.
  const std::vector<std::vector<uint8_t>> set = Td0Of(trd, {}, {true, 21, nullptr, 3});
  for (std::size_t i = 0; i < set.size(); ++i) {
    WriteBytes(directory.File("SET.TD" + std::to_string(i)), set[i]);
  }
  const RunResult joined =
      RunProgram("morvex-image", {"--label", "SAMPLE", "set.trd", "SET.TD0"}, directory.path());
  EXPECT_EQ(joined.exitStatus, 0) << joined.standardError;
  EXPECT_TRUE(ReadBytes(directory.File("set.trd")) == expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(directory.File(c.name), c.image);
    RunResult result = RunProgram("morvex-image", {"-f", "--label", "SAMPLE", "out.trd", c.name},
                                  directory.path());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(ReadBytes(directory.File("out.trd")) == expected);
    for (const auto& [image, trouble] :
         {std::make_pair(&c.damagedImage, "1 of its 27 sectors is damaged"),
          std::make_pair(&c.missingImage, "1 of its 27 sectors is missing")}) {
      WriteBytes(directory.File(c.name), *image);
      result = RunProgram("morvex-image", {"-f", "out.trd", c.name}, directory.path());
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.standardError, std::string("morvex-image: ") + c.name +
                                          ": \"screen.C\": " + trouble +
                                          "; left out\nmorvex-image: wrote out.trd without the 1 "
                                          "item left out above\n");
      // The listing names it.
      result = RunProgram("morvex-image", {"-l", c.name}, directory.path());
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(
          result.standardOutput.find(std::string("screen    C     16384    6812       27  track 1, "
                                                 "sector 2  damaged: ") +
                                     trouble + "\n"),
          std::string::npos)
          << result.standardOutput;
    }
  }
}

}  // namespace
}  // namespace morvex::testing
