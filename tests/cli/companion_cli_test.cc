// Tests of the two companion programs, morvex-pack and morvex-image, as built: the usage errors
// of both and their exit statuses, help and version on standard output, a standard output that
// takes nothing, and the memory a run may use on an archive whose entries each unpack to a
// whole file out of a few bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/version.h"
#include "support/archive_builder.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

TEST(CompanionPrograms, UsageErrorsAndTheirStatuses) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    const char* errorStart;  // standard error begins with this
  };
  const Case cases[] = {
      {"morvex-pack", {}, 2, "morvex-pack: no archive name given\n"},
      {"morvex-pack", {"A"}, 2, "morvex-pack: no file to pack given\n"},
      {"morvex-pack",
       {"-o", "A", "f"},
       2,
       "morvex-pack: -o is not an option of morvex-pack: -f (--force) replaces an existing "
       "archive\n"},
      {"morvex-pack", {"--overwrite", "A", "f"}, 2, "morvex-pack: unknown option --overwrite\n"},
      {"morvex-pack", {"A", "f", "--method"}, 2, "morvex-pack: option --method needs a value\n"},
      {"morvex-pack",
       {"A", "-n", "X"},
       2,
       "morvex-pack: -n X names the next file, but no file follows\n"},
      {"morvex-image", {}, 2, "morvex-image: no output named\n"},
      {"morvex-image", {"disk.trd"}, 2, "morvex-image: no input named\n"},
      {"morvex-image",
       {"disk.img", "A"},
       2,
       "morvex-image: the output disk.img must end in .scl or .trd\n"},
      {"morvex-image", {"--fast", "disk.trd", "A"}, 2, "morvex-image: unknown option --fast\n"},
      {"morvex-image",
       {"--label", "NINE CHAR", "disk.trd", "A"},
       2,
       "morvex-image: the label \"NINE CHAR\" is longer than 8 characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + ::testing::PrintToString(c.arguments));
    TemporaryDirectory directory;
    const RunResult run = RunProgram(c.program, c.arguments, directory.path());
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardError.rfind(c.errorStart, 0), 0u) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(ListDirectory(directory.path()).empty());
  }
  for (const char* program : {"morvex-pack", "morvex-image"}) {
    SCOPED_TRACE(program);
    TemporaryDirectory directory;
    for (const char* help : {"-h", "--help"}) {
      const RunResult run = RunProgram(program, {help}, directory.path());
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput.rfind(std::string("Usage: ") + program + " [options] ", 0), 0u);
      EXPECT_EQ(run.standardError, "");
    }
    const RunResult version = RunProgram(program, {"OUT.trd", "--version"}, directory.path());
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, std::string(program) + " " + ProgramVersion() + "\n");
    EXPECT_TRUE(ListDirectory(directory.path()).empty());
  }
}

TEST(CompanionPrograms, ReportThatStandardOutputCannotTakeFailsTheRun) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("data"), SampleBytes(500, 1));
  WriteVolumes(directory.path(),
               SingleArchive("GAME", StreamBytes({StoredEntry("ONE", 'C', SampleBytes(10, 2))})));
  RunOptions full;
  full.standardOutputFile = "/dev/full";
  const RunResult pack = RunProgram("morvex-pack", {"NEW", "data"}, directory.path(), full);
  EXPECT_EQ(pack.exitStatus, 1);
  EXPECT_EQ(pack.standardError,
            "morvex-pack: can't write to standard output: the report is incomplete\n");
  EXPECT_TRUE(FileExists(directory.File("NEW.$Z")));  // the archive itself was written
  const RunResult image =
      RunProgram("morvex-image", {"-v", "disk.trd", "GAME"}, directory.path(), full);
  EXPECT_EQ(image.exitStatus, 2);
  EXPECT_EQ(image.standardError,
            "morvex-image: can't write to standard output: the report is incomplete\n");
  // Without -v morvex-image reports nothing there, and nothing is lost.
  const RunResult quiet = RunProgram("morvex-image", {"quiet.trd", "GAME"}, directory.path(), full);
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.standardError, "");
}

TEST(CompanionPrograms, ATemporaryNameTooLongIsSaidSo) {
  TemporaryDirectory directory;
  WriteVolumes(directory.path(),
               SingleArchive("GAME", StreamBytes({StoredEntry("ONE", 'C', SampleBytes(10, 2))})));
  // 252 characters fit a file name; with ".tmp" they are 256.
  const std::string output = std::string(248, 'n') + ".trd";
  const RunResult run = RunProgram("morvex-image", {output, "GAME"}, directory.path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError, "morvex-image: can't create the temporary file " + output +
                                   ".tmp: its name is too long (256 characters, a file name has "
                                   "at most 255); nothing written\n");
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"GAME.$Z"});
}

// Ten volumes of 26,000 entries: the first stores 65280 bytes, every later one has no packed
// byte and so unpacks (as specified) to the same whole file out of the input buffer: 1.7 GB of
// files out of 600 KB. An image holds only what it writes: the run meets the container's limit
// of 255 files well inside a small address space.
TEST(CompanionPrograms, AmplifyingArchiveStaysWithinWhatTheOutputNeeds) {
#ifndef MORVEX_MALLOC_REFUSAL
  GTEST_SKIP() << "no address-space limit beside the sanitizers' shadow memory";
#else
  TemporaryDirectory directory;
  const std::vector<uint8_t> content = SampleBytes(65280, 3);
  const Entry first = StoredEntry("FILE", 'C', content);
  Entry empty = first;
  empty.header.packedSize = 0;
  empty.data.clear();
  std::vector<Entry> entries(26000, empty);
  entries[0] = first;
  WriteVolumes(directory.path(), VolumeSet("AMP", StreamBytes(entries)));
  RunOptions options;
  options.addressSpaceLimit = 256L * 1024 * 1024;
  const RunResult run = RunProgram("morvex-image", {"disk.scl", "AMP"}, directory.path(), options);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError.rfind("morvex-image: \"FILE.C\" from AMP would be file 256: an .scl "
                                    "container holds 255 files at most\n",
                                    0),
            0u)
      << run.standardError.substr(0, 300);
  EXPECT_FALSE(FileExists(directory.File("disk.scl")));
#endif
}

}  // namespace
}  // namespace morvex::testing
