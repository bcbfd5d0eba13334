// The packer and the image tool hold their inputs in memory: a heap that runs out part way is
// reported and leaves no file behind, whatever allocation it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

#ifdef MORVEX_MALLOC_REFUSAL
// Runs `program` with a malloc that grants `granted` requests and refuses all after them.
RunResult RunShortOfMemory(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory, int granted) {
  RunOptions options;
  options.environment = {std::string("LD_PRELOAD=") + MORVEX_MALLOC_REFUSAL,
                         "MORVEX_MALLOC_GRANTED=" + std::to_string(granted)};
  return RunProgram(program, arguments, directory, options);
}
#endif

TEST(ToolsShortOfMemory, FailCleanlyAtEveryAllocation) {
#ifndef MORVEX_MALLOC_REFUSAL
  GTEST_SKIP() << "no preloadable malloc beside the sanitizers' allocator";
#else
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* output;  // the file a complete run writes
    int failureStatus;   // the status of a run that wrote nothing
  };
  const Case cases[] = {
      {"morvex-pack", {"OUT", "INPUT.$C"}, "OUT.$Z", 1},
      {"morvex-image", {"OUT.scl", "GAME"}, "OUT.scl", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TemporaryDirectory directory;
    HobetaFile input;
    input.name = "INPUT";
    input.type = 'C';
    input.length = 3000;
    input.data = SampleBytes(3000, 7);
    WriteBytes(directory.File("INPUT.$C"), HobetaBytes(input));
    const Entry entry = ImplodedEntry("PACKED", 'C', 0, SampleBytes(2000, 8));
    WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({entry})));
    const std::vector<std::string> before = ListDirectory(directory.path());
    bool completed = false;
    // With no allocation at all the C++ run-time itself cannot start; from one on, the tool's
    // own code meets the refusal.
    for (int granted = 1; granted <= 2000 && !completed; granted += granted < 64 ? 1 : 16) {
      SCOPED_TRACE(::testing::Message() << granted << " allocations granted");
      const RunResult result = RunShortOfMemory(c.program, c.arguments, directory.path(), granted);
      ASSERT_NE(result.exitStatus, -1) << "killed by a signal: " << result.standardError;
      if (result.exitStatus == 0) {
        completed = true;
        EXPECT_TRUE(FileExists(directory.File(c.output)));
        break;
      }
      EXPECT_EQ(result.exitStatus, c.failureStatus) << result.standardError;
      EXPECT_EQ(ListDirectory(directory.path()), before) << "a file was left behind";
    }
    EXPECT_TRUE(completed);
  }
#endif
}

}  // namespace
}  // namespace morvex::testing
