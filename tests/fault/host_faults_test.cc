// Tests of the built programs against faults of the real host: a standard output that takes
// nothing, a file system with neither a no-replace rename nor hard links, and an interrupt in
// the middle of a file's write. Each runs in a fresh directory and leaves nothing unfinished.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

// Two entries, one stored and one imploded, in GAME.$Z.
void WriteGame(const std::string& directory) {
  const Entry stored = StoredEntry("PLAIN", 'C', SampleBytes(3000, 41));
  const Entry packed = ImplodedEntry("PACKED", 'C', 0, SampleBytes(9000, 42));
  WriteVolumes(directory, SingleArchive("GAME", StreamBytes({stored, packed})));
}

[[maybe_unused]] std::map<std::string, std::vector<uint8_t>> Contents(
    const std::string& directory) {
  std::map<std::string, std::vector<uint8_t>> contents;
  for (const std::string& name : ListDirectory(directory)) {
    contents[name] = ReadBytes(directory + "/" + name);
  }
  return contents;
}

TEST(HostFaults, ReportThatStandardOutputCannotTakeEndsWithError8) {
  TemporaryDirectory directory;
  WriteGame(directory.path());
  const std::string message = "morvex: can't write to standard output: the report is incomplete\n";
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-v", "GAME"}, {"-t", "GAME"}, {"GAME"}}) {
    SCOPED_TRACE(arguments[0]);
    RunOptions options;
    options.standardOutputFile = "/dev/full";
    const RunResult lost = RunProgram("morvex", arguments, directory.path(), options);
    EXPECT_EQ(lost.exitStatus, 8);
    EXPECT_EQ(lost.standardError, message);
  }
  const RunResult kept = RunProgram("morvex", {"-v", "GAME"}, directory.path());
  EXPECT_EQ(kept.exitStatus, 0);
  EXPECT_EQ(kept.standardError, "");
  // A run that failed already keeps its own status.
  RunOptions options;
  options.standardOutputFile = "/dev/full";
  EXPECT_EQ(RunProgram("morvex", {"-v", "NOSUCH"}, directory.path(), options).exitStatus, 1);
}

TEST(HostFaults, OutputsAreWrittenWhereRenamesCannotRefuseToReplace) {
#ifndef MORVEX_RENAME_REFUSAL
  GTEST_SKIP() << "no preloadable file functions beside the sanitizers";
#else
  TemporaryDirectory directory;
  WriteGame(directory.path());
  RunOptions options;
  options.environment = {std::string("LD_PRELOAD=") + MORVEX_RENAME_REFUSAL};
  const RunResult image =
      RunProgram("morvex-image", {"OUT.trd", "GAME"}, directory.path(), options);
  EXPECT_EQ(image.exitStatus, 0) << image.standardError;
  EXPECT_EQ(ReadBytes(directory.File("OUT.trd")).size(), 655360u);
  WriteBytes(directory.File("PLAIN.bin"), SampleBytes(500, 43));
  const RunResult pack = RunProgram("morvex-pack", {"NEW", "PLAIN.bin"}, directory.path(), options);
  EXPECT_EQ(pack.exitStatus, 0) << pack.standardError;
  EXPECT_TRUE(FileExists(directory.File("NEW.$Z")));
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"GAME.$Z", "NEW.$Z", "OUT.trd", "PLAIN.bin"}))
      << "no temporary file is left";
#endif
}

// For every write of a run, an interrupt in its middle: the program ends as the signal ends
// it, and every file it leaves is one that a whole run writes, byte for byte; nothing
// truncated, no temporary file.
TEST(HostFaults, InterruptLeavesOnlyFinishedFiles) {
#ifndef MORVEX_INTERRUPT_AT_WRITE
  GTEST_SKIP() << "no preloadable file functions beside the sanitizers";
#else
  struct Program {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Program programs[] = {{"morvex", {"GAME"}},
                              {"morvex-image", {"OUT.trd", "GAME"}},
                              {"morvex-image", {"OUT.scl", "GAME"}},
                              {"morvex-pack", {"NEW", "GAME.$Z"}}};
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name + (" " + program.arguments[0]));
    TemporaryDirectory whole;
    WriteGame(whole.path());
    ASSERT_EQ(RunProgram(program.name, program.arguments, whole.path()).exitStatus, 0);
    const auto finished = Contents(whole.path());
    bool ranToTheEnd = false;
    for (int write = 1; write <= 64 && !ranToTheEnd; ++write) {
      for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::testing::Message() << "signal " << signalNumber << " at write " << write);
        TemporaryDirectory directory;
        WriteGame(directory.path());
        RunOptions options;
        options.environment = {std::string("LD_PRELOAD=") + MORVEX_INTERRUPT_AT_WRITE,
                               "MORVEX_INTERRUPT_AT_WRITE=" + std::to_string(write),
                               "MORVEX_INTERRUPT_SIGNAL=" + std::to_string(signalNumber)};
        const RunResult result =
            RunProgram(program.name, program.arguments, directory.path(), options);
        if (result.exitStatus == 0) {
          ranToTheEnd = true;  // fewer writes than `write`: nothing was interrupted
          continue;
        }
        EXPECT_EQ(result.endingSignal, signalNumber);
        for (const auto& [name, bytes] : Contents(directory.path())) {
          SCOPED_TRACE(name);
          const auto expected = finished.find(name);
          ASSERT_NE(expected, finished.end()) << "a file a whole run does not leave";
          EXPECT_EQ(bytes, expected->second);
        }
      }
    }
    EXPECT_TRUE(ranToTheEnd);
  }
#endif
}

}  // namespace
}  // namespace morvex::testing
