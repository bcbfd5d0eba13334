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
  MemoryHost host;
  host.memoryFiles = &files;
  EXPECT_FALSE(RenameFile(host, "new", "old", false));
  EXPECT_TRUE(RenameFile(host, "new", "old", true));
  FileHandle file;
  ASSERT_TRUE(OpenExistingFile(host, "old", file));
  uint8_t byte = 0;
  EXPECT_EQ(ReadFile(host, file, &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_FALSE(NameIsTaken(host, "new"));
  EXPECT_FALSE(RenameFile(host, "absent", "other", true));
  EXPECT_FALSE(RenameFile(host, "old", "dir", true));
  EXPECT_TRUE(NameIsTaken(host, "old"));
}

TEST(PlatformMemory, FaultBudgetsCutWritesReadsAndAllocations) {
  std::vector<MemoryFile> files{{"in", {1, 2, 3, 4, 5}, false}};
  MemoryHost host;
  host.memoryFiles = &files;
  host.readBytesUntilFailure = 3;
  host.writeBytesUntilFailure = 2;
  host.allocationsUntilRefusal = 1;
  FileHandle in;
  ASSERT_TRUE(OpenExistingFile(host, "in", in));
  uint8_t bytes[5] = {};
  EXPECT_EQ(ReadFile(host, in, bytes, 5), 3);
  FileHandle out;
  ASSERT_TRUE(CreateNewFile(host, "out", out));
  EXPECT_FALSE(WriteFile(host, out, bytes, 3));
  EXPECT_EQ(files.back().bytes.size(), 2u);
  void* block = AllocateBlock(host, 16);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(AllocateBlock(host, 16), nullptr);
  ReleaseBlock(host, block);
  EXPECT_EQ(host.liveBlocks, 0);
}

TEST(PlatformMemory, ConsoleIsCapturedByteForByte) {
  std::string console;
  MemoryHost host;
  host.console = &console;
  Print(host, " %6ld|%3d.%1d%%|%8lx|%s\n", 6912L, -2, 4, 0x1a2bUL, "x");
  EXPECT_EQ(console, "   6912| -2.4%|    1a2b|x\n");
}

TEST(PlatformMemory, ErrorsAreCapturedApartFromTheConsole) {
  std::string console;
  std::string errors;
  MemoryHost host;
  host.console = &console;
  host.errors = &errors;
  Print(host, "report\n");
  PrintError(host, "morvex-pack: %s: %d\n", "GAMES", 5);
  EXPECT_EQ(console, "report\n");
  EXPECT_EQ(errors, "morvex-pack: GAMES: 5\n");
}

}  // namespace
}  // namespace morvex
