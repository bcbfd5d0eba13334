// Tests of --version: every companion program states the one version of the build, on
// standard output, and does nothing else.
#include <gtest/gtest.h>

#include <string>

#include "platform/version.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

TEST(VersionOption, EveryCompanionProgramStatesTheBuildsVersion) {
  const std::string version = ProgramVersion();
  ASSERT_FALSE(version.empty());
  EXPECT_NE(version.find('.'), std::string::npos) << version;
  for (const char* program : {"morvex-pack", "morvex-image"}) {
    SCOPED_TRACE(program);
    TemporaryDirectory directory;
    // Anywhere among the other arguments, and before anything is read or written.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"},
          std::vector<std::string>{"OUT.scl", "--version", "missing-input"}}) {
      const RunResult run = RunProgram(program, arguments, directory.path());
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardOutput, std::string(program) + " " + version + "\n");
      EXPECT_EQ(run.standardError, "");
      EXPECT_TRUE(ListDirectory(directory.path()).empty());
    }
  }
}

}  // namespace
}  // namespace morvex::testing
