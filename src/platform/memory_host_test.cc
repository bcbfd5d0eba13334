// Tests of the in-memory host: its files, its console and its fault budgets.
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace morvex {
namespace {

TEST(PlatformMemory, RenameReplacesOnlyWhenAskedAndFailsWithoutASource) {
  std::vector<MemoryFile> files{{"new", {1}, false}, {"old", {2}, false}, {"dir", {}, true}};
  MemoryHost platform;
  platform.memoryFiles = &files;
  EXPECT_FALSE(RenameFile(platform, "new", "old", false));
  EXPECT_TRUE(RenameFile(platform, "new", "old", true));
  FileHandle file;
  ASSERT_TRUE(OpenExistingFile(platform, "old", file));
  uint8_t byte = 0;
  EXPECT_EQ(ReadFile(platform, file, &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_FALSE(NameIsTaken(platform, "new"));
  EXPECT_FALSE(RenameFile(platform, "absent", "other", true));
  EXPECT_FALSE(RenameFile(platform, "old", "dir", true));
  EXPECT_TRUE(NameIsTaken(platform, "old"));
}

TEST(PlatformMemory, FaultBudgetsCutWritesReadsAndAllocations) {
  std::vector<MemoryFile> files{{"in", {1, 2, 3, 4, 5}, false}};
  MemoryHost platform;
  platform.memoryFiles = &files;
  platform.readBytesUntilFailure = 3;
  platform.writeBytesUntilFailure = 2;
  platform.allocationsUntilRefusal = 1;
  FileHandle in;
  ASSERT_TRUE(OpenExistingFile(platform, "in", in));
  uint8_t bytes[5] = {};
  EXPECT_EQ(ReadFile(platform, in, bytes, 5), 3);
  FileHandle out;
  ASSERT_TRUE(CreateNewFile(platform, "out", out));
  EXPECT_FALSE(WriteFile(platform, out, bytes, 3));
  EXPECT_EQ(files.back().bytes.size(), 2u);
  void* block = AllocateBlock(platform, 16);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(AllocateBlock(platform, 16), nullptr);
  ReleaseBlock(platform, block);
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(PlatformMemory, ConsoleIsCapturedByteForByte) {
  std::string console;
  MemoryHost platform;
  platform.console = &console;
  Print(platform, " %6ld|%3d.%1d%%|%8lx|%s\n", 6912L, -2, 4, 0x1a2bUL, "x");
  EXPECT_EQ(console, "   6912| -2.4%|    1a2b|x\n");
}

TEST(PlatformMemory, ErrorsAreCapturedApartFromTheConsole) {
  std::string console;
  std::string errors;
  MemoryHost platform;
  platform.console = &console;
  platform.errors = &errors;
  Print(platform, "report\n");
  PrintError(platform, "morvex-pack: %s: %d\n", "GAMES", 5);
  EXPECT_EQ(console, "report\n");
  EXPECT_EQ(errors, "morvex-pack: GAMES: 5\n");
}

}  // namespace
}  // namespace morvex
