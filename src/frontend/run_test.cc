// Tests of the start of a run: the two entry buffers and what happens when the heap refuses them.
#include "frontend/run.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::kBanner;
using testing::RunInMemory;

std::vector<MemoryFile> SmallArchive() {
  const testing::Entry entry = testing::StoredEntry("DEMO", 'B', testing::SampleBytes(100, 1));
  return testing::ToMemoryFiles(testing::SingleArchive("GAME", testing::StreamBytes({entry})));
}

TEST(RunMorvex, RefusedBufferIsError7AndNothingStaysAllocated) {
  struct Case {
    const char* what;
    long allocationsUntilRefusal;
  };
  const Case cases[] = {{"first buffer refused", 0}, {"second buffer refused", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryRunOptions options;
    options.allocationsUntilRefusal = c.allocationsUntilRefusal;
    const testing::MemoryRun run = RunInMemory({"-t", "GAME"}, SmallArchive(), options);
    EXPECT_EQ(run.exitStatus, 7);
    EXPECT_EQ(run.console, std::string(kBanner) + "\nError: insufficient memory\n");
    EXPECT_EQ(run.liveBlocks, 0);
  }
}

TEST(RunMorvex, TwoBuffersAreAllAStoredArchiveNeeds) {
  testing::MemoryRunOptions options;
  options.allocationsUntilRefusal = 2;
  const testing::MemoryRun run = RunInMemory({"-t", "GAME"}, SmallArchive(), options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console,
            std::string(kBanner) + "\nKelpa archive: ARCHIVE \n\nTesting: DEMO     B   OK\n");
  EXPECT_EQ(run.liveBlocks, 0);
}

TEST(RunMorvex, NameIsResolvedBeforeTheBuffersAreTaken) {
  testing::MemoryRunOptions options;
  options.allocationsUntilRefusal = 0;
  const testing::MemoryRun run = RunInMemory({"MISSING"}, {}, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, std::string(kBanner) + "\nError: can't open archive MISSING.$Z\n");
}

// A morvex-pack run killed while it replaced GAME's volumes left the old ones aside with the
// journal: morvex puts them back before it reads the archive.
TEST(RunMorvex, AnArchiveAKilledRunLeftAsideIsPutBackFirst) {
  std::vector<MemoryFile> files = SmallArchive();
  ASSERT_EQ(files.size(), 1u);
  files[0].name = "GAME.$Z.old";
  const std::string journal(
      "morvex-journal 1\0A\0GAME.$Z\0GAME.$Z.old\0N\0GAME.$Z0.part\0"
      "GAME.$Z0\0E\0",
      66);
  files.push_back(MemoryFile{"GAME.$Z0.journal", {journal.begin(), journal.end()}, false});
  files.push_back(MemoryFile{"GAME.$Z0.part", {1, 2, 3}, false});
  const testing::MemoryRun run = RunInMemory({"-t", "GAME"}, files);
  EXPECT_EQ(run.exitStatus, 0) << run.console;
  EXPECT_EQ(run.console,
            std::string(kBanner) + "\nKelpa archive: ARCHIVE \n\nTesting: DEMO     B   OK\n");
}

}  // namespace
}  // namespace morvex
