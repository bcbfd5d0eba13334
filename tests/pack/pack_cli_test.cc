// Tests of the built morvex-pack program in a fresh directory of its own: its report and exit
// status, its messages for bad inputs and impossible archives, and that a failed run leaves
// every file as it found it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/test_data.h"
#include "support/token_fixture.h"

namespace morvex::testing {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// "f0", "f1", ...: built by appending, which GCC 12's -Wrestrict does not misread.
std::string NumberedName(const char* prefix, uint32_t number) {
  std::string name = prefix;
  name += std::to_string(number);
  return name;
}

TEST(PackProgram, ReportsEveryEntryAndTheFilesWritten) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("digits"), Bytes("123456789"));
  WriteBytes(directory.File("zeros.scr"), std::vector<uint8_t>(3000, 0));
  const RunResult run =
      RunProgram("morvex-pack", {"GAMES", "digits", "zeros.scr"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput,
            "Name      Type    Size  Packed   Ratio  Method\n"
            "digits    C          9       9    0.0%  Stored\n"
            "zeros     C       3000      32   99.0%  Implode short text\n"
            "2 files           3009      41   98.7%\n"
            "Wrote GAMES.$Z (85 archive bytes)\n");
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"GAMES.$Z", "digits", "zeros.scr"}));
  // One sector: the header, 85 stream bytes, zero bytes to the sector's end.
  const std::vector<uint8_t> archive = ReadBytes(directory.File("GAMES.$Z"));
  ASSERT_EQ(archive.size(), 17u + 256);
  EXPECT_EQ(std::string(archive.begin(), archive.begin() + 11), "GAMES   ZIP");
}

// -q: nothing on standard output; -v: each input named as it is read, before the report.
TEST(PackProgram, QuietAndVerbose) {
  struct Case {
    std::vector<std::string> options;
    std::string outputStart;
  };
  const Case cases[] = {
      {{"-q"}, ""},
      {{"--quiet", "-v"}, ""},
      {{"-v"}, "Read digits: 1 file\nRead zeros.scr: 1 file\nName      Type"},
      {{"--verbose"}, "Read digits: 1 file\nRead zeros.scr: 1 file\nName      Type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TemporaryDirectory directory;
    WriteBytes(directory.File("digits"), Bytes("123456789"));
    WriteBytes(directory.File("zeros.scr"), std::vector<uint8_t>(3000, 0));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"GAMES", "digits", "zeros.scr"});
    const RunResult run = RunProgram("morvex-pack", arguments, directory.path());
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.standardOutput.substr(0, c.outputStart.size()), c.outputStart);
    if (c.outputStart.empty()) {
      EXPECT_EQ(run.standardOutput, "");
    }
    EXPECT_TRUE(FileExists(directory.File("GAMES.$Z")));
  }
}

TEST(PackProgram, HelpAndUsage) {
  TemporaryDirectory directory;
  const RunResult help = RunProgram("morvex-pack", {"-h"}, directory.path());
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: morvex-pack [options] ARCHIVE FILE...\n", 0), 0u);
  EXPECT_EQ(help.standardError, "");
  const RunResult none = RunProgram("morvex-pack", {}, directory.path());
  EXPECT_EQ(none.exitStatus, 2);
  EXPECT_EQ(none.standardOutput, "");
  EXPECT_EQ(none.standardError,
            "morvex-pack: no archive name given\nTry 'morvex-pack -h' for help.\n");
  EXPECT_TRUE(ListDirectory(directory.path()).empty());
}

// A run that must fail: its exit status and message, and a directory left as it was.
struct FailureCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* message;  // the whole of standard error
};

void ExpectFailureLeavesEverythingAlone(
    const FailureCase& c, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
    const RunOptions& options = {}) {
  SCOPED_TRACE(c.what);
  TemporaryDirectory directory;
  for (const auto& [name, bytes] : files) WriteBytes(directory.File(name), bytes);
  const std::vector<std::string> before = ListDirectory(directory.path());
  const RunResult run = RunProgram("morvex-pack", c.arguments, directory.path(), options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, c.message);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(ListDirectory(directory.path()), before);
  for (const auto& [name, bytes] : files) EXPECT_EQ(ReadBytes(directory.File(name)), bytes) << name;
}

TEST(PackProgram, BadInputsWriteNothing) {
  HobetaFile good;
  good.name = "good";
  good.length = 100;
  good.data = std::vector<uint8_t>(100, 1);
  std::vector<uint8_t> truncatedScl = Bytes("SINCLAIR");
  truncatedScl.push_back(1);  // one file announced, its catalogue entry missing
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"good.$C", HobetaBytes(good)},
      {"inchob.$c", ReadTestData("trdos/inchob.$c")},
      {"cut.scl", truncatedScl},
      {"half.trd", std::vector<uint8_t>(2000, 0)},
      {"big.bin", std::vector<uint8_t>(65281, 7)},
      {"empty.trd", ReadTestData("trdos/emptytrd_label.trd.gz")},
  };
  const FailureCase cases[] = {
      {"a damaged Hobeta header",
       {"A", "good.$C", "inchob.$c"},
       "morvex-pack: inchob.$c: damaged Hobeta header: its checksum does not match "
       "(--ignore-checksum takes it)\n"},
      {"a truncated .scl",
       {"A", "cut.scl", "good.$C"},
       "morvex-pack: cut.scl: truncated .scl container: it ends inside its catalogue\n"},
      {"a .trd shorter than its catalogue",
       {"A", "half.trd"},
       "morvex-pack: half.trd: not a TR-DOS disk image: it ends before its catalogue (track 0, "
       "sectors 1 to 9)\n"},
      {"a file too large for an entry",
       {"A", "good.$C", "big.bin"},
       "morvex-pack: big.bin: too large for an archive entry: 65281 bytes (at most 65280)\n"},
      {"a missing file", {"A", "absent"}, "morvex-pack: absent: cannot open it\n"},
      {"no file at all",
       {"A", "empty.trd"},
       "morvex-pack: no file to pack: the inputs hold no TR-DOS file\n"},
  };
  for (const FailureCase& c : cases) ExpectFailureLeavesEverythingAlone(c, files);
}

TEST(PackProgram, TooManyVolumesWriteNothing) {
  // Ten stored entries of 65280 stream bytes each fill ten volumes exactly: one byte too many.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<std::string> arguments = {"-m", "stored", "A"};
  for (uint32_t i = 0; i < 10; ++i) {
    files.emplace_back(NumberedName("f", i), SeededBytes(i, 65258));
    arguments.push_back(files.back().first);
  }
  ExpectFailureLeavesEverythingAlone(
      {"ten full volumes", arguments,
       "morvex-pack: the archive would take 652800 bytes, more than ten volumes hold (at most "
       "652799)\n"},
      files);
}

TEST(PackProgram, ForcedImplodeThatOutgrowsAnEntryWritesNothing) {
  ExpectFailureLeavesEverythingAlone(
      {"random bytes imploded",
       {"-m", "binary", "A", "noise"},
       "morvex-pack: noise: imploded data would take 71905 bytes, more than an entry holds "
       "(65280); try another method\n"},
      {{"noise", SeededBytes(3, 65280)}});
}

TEST(PackProgram, ExistingArchiveIsKeptWithoutOverwrite) {
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"data", Bytes("new data")}, {"A.$Z", Bytes("old archive")}, {"B.$Z3", Bytes("old volume")}};
  ExpectFailureLeavesEverythingAlone(
      {"a single archive",
       {"A", "data"},
       "morvex-pack: A.$Z exists; give -f to replace the archive or --append to add to it\n"},
      files);
  ExpectFailureLeavesEverythingAlone(
      {"a later volume",
       {"B.$Z", "data"},
       "morvex-pack: B.$Z3 exists; give -f to replace the archive or --append to add to it\n"},
      files);
}

TEST(PackProgram, OverwriteReplacesTheArchiveAndItsStaleVolumes) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("data"), Bytes("new data"));
  for (const char* old : {"A.$Z0", "A.$Z1", "A.$Z2"}) WriteBytes(directory.File(old), Bytes("old"));
  const RunResult run = RunProgram("morvex-pack", {"-f", "A", "data"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"A.$Z", "data"}));
  const RunResult test = RunProgram("morvex", {"-t", "A"}, directory.path());
  EXPECT_EQ(test.exitStatus, 0);
  EXPECT_NE(test.standardOutput.find("Testing: data     C   OK\n"), std::string::npos)
      << test.standardOutput;
}

TEST(PackProgram, FullDiskLeavesNoFileBehind) {
  if (!kFileSizeLimits) GTEST_SKIP() << "no file size limit to stand for a full disk";
  // The first volume does not fit under the file size limit: its part written is taken back.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<std::string> arguments = {"-m", "stored", "A"};
  for (uint32_t i = 0; i < 2; ++i) {
    files.emplace_back(NumberedName("f", i), SeededBytes(i, 60000));
    arguments.push_back(files.back().first);
  }
  RunOptions options;
  options.fileSizeLimit = 50000;  // a full volume is 65297 bytes
  ExpectFailureLeavesEverythingAlone(
      {"a file size limit", arguments, "morvex-pack: cannot write A.$Z0; nothing was written\n"},
      files, options);
}

TEST(PackProgram, WarnsAboutBytesThatCannotTravel) {
  TemporaryDirectory directory;
  HobetaFile basic;
  basic.name = "prog";
  basic.type = 'B';
  basic.start = 96;  // the entry holds start + 4 = 100 bytes of the sector
  basic.length = 96;
  basic.data = std::vector<uint8_t>(256, 0x20);
  WriteBytes(directory.File("prog.$B"), HobetaBytes(basic));
  const RunResult run = RunProgram("morvex-pack", {"A", "prog.$B"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError,
            "morvex-pack: warning: prog.$B: the bytes after the first 100 are not all zero; an "
            "entry holds only those 100\n");
}

}  // namespace
}  // namespace morvex::testing
