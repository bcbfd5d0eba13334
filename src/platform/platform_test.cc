// Tests of the host layer's safety rules: creates never replace or follow what exists.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace morvex {
namespace {

// Checks the host calls in two settings. The PlatformFiles tests work on a real disk, where the
// fixture gives each test a fresh directory under /tmp, builds names inside it with Path and
// removes it afterwards. They set up files, links and pipes with system calls and streams, and
// mostly judge the outcome the same way, not through the calls under test. The PlatformMemory
// tests put a list of MemoryFile entries behind the same functions and look into that list, the
// counters and the captured text.
class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen letters over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/morvex-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + directory_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const char* name) const { return directory_ + "/" + name; }
  std::string directory_;
};

TEST_F(PlatformFiles, CreateNeverEmptiesOrFollowsWhatExists) {
  Platform platform;
  { std::ofstream(Path("kept")) << "keep me"; }
  // The target does not exist. A create that followed the link would make it, which the last check
  // of this test would notice.
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  FileHandle file;
  for (const char* name : {"kept", "link", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CreateNewFile(platform, Path(name).c_str(), file));
    // The handle is shared by all three turns, and each refused create has to leave it closed.
    EXPECT_FALSE(IsOpen(file));
  }
  // Read through a plain stream: had the create emptied the file before failing, the line would be
  // blank.
  std::ifstream kept(Path("kept"));
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "keep me");
  EXPECT_NE(access(Path("target").c_str(), F_OK), 0) << "the link was written through";
}

TEST_F(PlatformFiles, NameIsTakenByFilesAndLinksButNotDirectories) {
  Platform platform;
  { std::ofstream(Path("file")) << "x"; }
  // Nothing stands under "nowhere", so a test that followed the link would wrongly call the name
  // free.
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  EXPECT_TRUE(NameIsTaken(platform, Path("file").c_str()));
  EXPECT_TRUE(NameIsTaken(platform, Path("dangling").c_str()));
  EXPECT_FALSE(NameIsTaken(platform, Path("folder").c_str()));
  EXPECT_FALSE(NameIsTaken(platform, Path("absent").c_str()));
}

TEST_F(PlatformFiles, OnlyOrdinaryFilesOpenForReading) {
  Platform platform;
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  // A FIFO with no writer would block a plain open for good.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  FileHandle file;
  for (const char* name : {"folder", "pipe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenExistingFile(platform, Path(name).c_str(), file));
    EXPECT_FALSE(IsOpen(file));
  }
  { std::ofstream(Path("file")) << "x"; }
  // The counterpart to the refusals above: an ordinary file in the same directory does open, so
  // the type made the difference.
  ASSERT_TRUE(OpenExistingFile(platform, Path("file").c_str(), file));
  char byte = 0;
  EXPECT_EQ(ReadFile(platform, file, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  CloseFile(platform, file);
}

TEST_F(PlatformFiles, RenameReplacesOnlyWhenAskedAndFailsWithoutASource) {
  Platform platform;
  // Returns the first line of the file, or an empty string when it cannot be opened.
  auto content = [&](const char* name) {
    std::ifstream in(Path(name));
    std::string text;
    std::getline(in, text);
    return text;
  };
  { std::ofstream(Path("new")) << "new"; }
  { std::ofstream(Path("old")) << "old"; }
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
  // Without replacing, neither a file nor a link in the way is touched.
  EXPECT_FALSE(RenameFile(platform, Path("new").c_str(), Path("old").c_str(), false));
  // The link dangles, yet its name is occupied, and that alone must stop the rename.
  EXPECT_FALSE(RenameFile(platform, Path("new").c_str(), Path("link").c_str(), false));
  EXPECT_EQ(content("old"), "old");
  EXPECT_EQ(content("new"), "new");
  // Without replacing, a rename to a free name still has to work, whichever way the host carries
  // it out.
  EXPECT_TRUE(RenameFile(platform, Path("new").c_str(), Path("fresh").c_str(), false));
  EXPECT_EQ(content("fresh"), "new");
  EXPECT_TRUE(RenameFile(platform, Path("fresh").c_str(), Path("old").c_str(), true));
  EXPECT_EQ(content("old"), "new");
  // The source name must be gone after the rename, not left as a second name for the same file.
  EXPECT_NE(access(Path("fresh").c_str(), F_OK), 0);
  // None of the renames may have created anything through the link.
  EXPECT_NE(access(Path("target").c_str(), F_OK), 0);
  EXPECT_FALSE(RenameFile(platform, Path("absent").c_str(), Path("old").c_str(), true));
}

// The replace rule again, on entries held in memory, with a directory entry as one more obstacle.
TEST(PlatformMemory, RenameReplacesOnlyWhenAskedAndFailsWithoutASource) {
  std::vector<MemoryFile> files{{"new", {1}, false}, {"old", {2}, false}, {"dir", {}, true}};
  Platform platform;
  platform.memoryFiles = &files;
  EXPECT_FALSE(RenameFile(platform, "new", "old", false));
  EXPECT_TRUE(RenameFile(platform, "new", "old", true));
  FileHandle file;
  ASSERT_TRUE(OpenExistingFile(platform, "old", file));
  uint8_t byte = 0;
  // Reading 1 and not 2 shows that "old" now holds the bytes of "new".
  EXPECT_EQ(ReadFile(platform, file, &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_FALSE(NameIsTaken(platform, "new"));
  EXPECT_FALSE(RenameFile(platform, "absent", "other", true));
  EXPECT_FALSE(RenameFile(platform, "old", "dir", true));
  EXPECT_TRUE(NameIsTaken(platform, "old"));
}

// Each budget is set below what the test asks for: 3 of 5 bytes read, 2 of 3 written, 1 of 2
// blocks allocated.
TEST(PlatformMemory, FaultBudgetsCutWritesReadsAndAllocations) {
  std::vector<MemoryFile> files{{"in", {1, 2, 3, 4, 5}, false}};
  Platform platform;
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
  // The created file was appended to the list, so it is the last entry, and it keeps the two bytes
  // that got through.
  EXPECT_EQ(files.back().bytes.size(), 2u);
  void* block = AllocateBlock(platform, 16);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(AllocateBlock(platform, 16), nullptr);
  ReleaseBlock(platform, block);
  // The refused allocation was not counted, so one release brings the count back to 0.
  EXPECT_EQ(platform.liveBlocks, 0);
}

TEST(PlatformMemory, ConsoleIsCapturedByteForByte) {
  std::string console;
  Platform platform;
  platform.console = &console;
  // The arguments must match the long conversions, hence the L and UL suffixes; "%%" prints a
  // single percent sign.
  Print(platform, " %6ld|%3d.%1d%%|%8lx|%s\n", 6912L, -2, 4, 0x1a2bUL, "x");
  EXPECT_EQ(console, "   6912| -2.4%|    1a2b|x\n");
}

TEST(PlatformMemory, ErrorsAreCapturedApartFromTheConsole) {
  std::string console;
  std::string errors;
  Platform platform;
  platform.console = &console;
  platform.errors = &errors;
  Print(platform, "report\n");
  PrintError(platform, "morvex-pack: %s: %d\n", "GAMES", 5);
  // Each string holds only its own stream's text, so neither call wrote to both.
  EXPECT_EQ(console, "report\n");
  EXPECT_EQ(errors, "morvex-pack: GAMES: 5\n");
}

}  // namespace
}  // namespace morvex
