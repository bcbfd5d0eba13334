// Tests of the POSIX host's safety rules: creates never replace or follow what exists.
#include "platform/posix_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace morvex {
namespace {

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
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
  PosixHost host;
  { std::ofstream(Path("kept")) << "keep me"; }
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  FileHandle file;
  for (const char* name : {"kept", "link", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CreateNewFile(host, Path(name).c_str(), file));
    EXPECT_FALSE(IsOpen(file));
  }
  std::ifstream kept(Path("kept"));
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "keep me");
  EXPECT_NE(access(Path("target").c_str(), F_OK), 0) << "the link was written through";
}

TEST_F(PlatformFiles, NameIsTakenByFilesAndLinksButNotDirectories) {
  PosixHost host;
  { std::ofstream(Path("file")) << "x"; }
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  EXPECT_TRUE(NameIsTaken(host, Path("file").c_str()));
  EXPECT_TRUE(NameIsTaken(host, Path("dangling").c_str()));
  EXPECT_FALSE(NameIsTaken(host, Path("folder").c_str()));
  EXPECT_FALSE(NameIsTaken(host, Path("absent").c_str()));
}

TEST_F(PlatformFiles, OnlyOrdinaryFilesOpenForReading) {
  PosixHost host;
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  // A FIFO with no writer would block a plain open for good.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  FileHandle file;
  for (const char* name : {"folder", "pipe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenExistingFile(host, Path(name).c_str(), file));
    EXPECT_FALSE(IsOpen(file));
  }
  { std::ofstream(Path("file")) << "x"; }
  ASSERT_TRUE(OpenExistingFile(host, Path("file").c_str(), file));
  char byte = 0;
  EXPECT_EQ(ReadFile(host, file, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  CloseFile(host, file);
}

TEST_F(PlatformFiles, RenameReplacesOnlyWhenAskedAndFailsWithoutASource) {
  PosixHost host;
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
  EXPECT_FALSE(RenameFile(host, Path("new").c_str(), Path("old").c_str(), false));
  EXPECT_FALSE(RenameFile(host, Path("new").c_str(), Path("link").c_str(), false));
  EXPECT_EQ(content("old"), "old");
  EXPECT_EQ(content("new"), "new");
  EXPECT_TRUE(RenameFile(host, Path("new").c_str(), Path("fresh").c_str(), false));
  EXPECT_EQ(content("fresh"), "new");
  EXPECT_TRUE(RenameFile(host, Path("fresh").c_str(), Path("old").c_str(), true));
  EXPECT_EQ(content("old"), "new");
  EXPECT_NE(access(Path("fresh").c_str(), F_OK), 0);
  EXPECT_NE(access(Path("target").c_str(), F_OK), 0);
  EXPECT_FALSE(RenameFile(host, Path("absent").c_str(), Path("old").c_str(), true));
}

TEST_F(PlatformFiles, DevicesNeverOpenAndLinksToFilesDo) {
  PosixHost host;
  FileHandle file;
  EXPECT_FALSE(OpenExistingFile(host, "/dev/null", file));
  ASSERT_EQ(symlink("/dev/null", Path("device-link").c_str()), 0);
  EXPECT_FALSE(OpenExistingFile(host, Path("device-link").c_str(), file));
  { std::ofstream(Path("file")) << "x"; }
  ASSERT_EQ(symlink(Path("file").c_str(), Path("file-link").c_str()), 0);
  ASSERT_TRUE(OpenExistingFile(host, Path("file-link").c_str(), file));
  EXPECT_TRUE(CloseFile(host, file));
}

TEST_F(PlatformFiles, SyncsAndPermissionsOfAReplacement) {
  PosixHost host;
  { std::ofstream(Path("old")) << "old"; }
  ASSERT_EQ(chmod(Path("old").c_str(), 0604), 0);
  FileHandle file;
  ASSERT_TRUE(CreateTemporaryFile(host, Path("new").c_str(), file));
  ASSERT_TRUE(WriteFile(host, file, "new", 3));
  EXPECT_TRUE(SyncFile(host, file));
  EXPECT_TRUE(CopyPermissions(host, Path("old").c_str(), file));
  EXPECT_FALSE(CopyPermissions(host, Path("absent").c_str(), file));
  EXPECT_TRUE(CloseFile(host, file));
  ASSERT_TRUE(RenameFile(host, Path("new").c_str(), Path("old").c_str(), true));
  SyncFolderOf(host, Path("old").c_str());
  struct stat status;
  ASSERT_EQ(stat(Path("old").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

// An interrupt removes what is being written and every temporary file not yet renamed, and
// keeps what was finished: a closed file, and a temporary file renamed to its final name.
TEST_F(PlatformFiles, InterruptRemovesUnfinishedFilesOnly) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixHost host;
      FileHandle open, temporary, closed, renamed;
      const bool made =
          CreateNewFile(host, Path("open").c_str(), open) &&
          CreateTemporaryFile(host, Path("temporary").c_str(), temporary) &&
          CreateNewFile(host, Path("closed").c_str(), closed) &&
          CreateTemporaryFile(host, Path("renamed.tmp").c_str(), renamed) &&
          CloseFile(host, temporary) && CloseFile(host, closed) && CloseFile(host, renamed) &&
          RenameFile(host, Path("renamed.tmp").c_str(), Path("renamed").c_str(), false);
      if (!made) _exit(1);
      raise(signalNumber);
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_NE(access(Path("open").c_str(), F_OK), 0);
    EXPECT_NE(access(Path("temporary").c_str(), F_OK), 0);
    EXPECT_EQ(access(Path("closed").c_str(), F_OK), 0);
    EXPECT_EQ(access(Path("renamed").c_str(), F_OK), 0);
    for (const char* name : {"closed", "renamed"}) unlink(Path(name).c_str());
  }
}

// The no-replace rename on a file system without renameat2's no-replace form: each way the
// system says so leads to the fallback, which still never replaces; any other failure is one.
TEST_F(PlatformFiles, NoReplaceRenameFallsBackWhereTheSystemHasNone) {
  struct Case {
    const char* what;
    int error;
    bool fallsBack;
  };
  const Case cases[] = {
      {"EINVAL: the file system refuses the flag", EINVAL, true},
      {"ENOSYS: the kernel has no renameat2", ENOSYS, true},
      {"ENOTSUP: the file system has no such rename", ENOTSUP, true},
      {"EACCES: a real failure", EACCES, false},
  };
  static int failWith = 0;
  const NoReplaceRename failing = [](const char*, const char*) {
    errno = failWith;
    return -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failWith = c.error;
    { std::ofstream(Path("from")) << "new"; }
    EXPECT_EQ(RenameWithoutReplacing(Path("from").c_str(), Path("to").c_str(), failing),
              c.fallsBack);
    EXPECT_EQ(access(Path("from").c_str(), F_OK) == 0, !c.fallsBack);
    EXPECT_EQ(access(Path("to").c_str(), F_OK) == 0, c.fallsBack);
    // With something under the name, the fallback refuses and both stay.
    { std::ofstream(Path("from")) << "newer"; }
    { std::ofstream(Path("to")) << "old"; }
    EXPECT_FALSE(RenameWithoutReplacing(Path("from").c_str(), Path("to").c_str(), failing));
    std::string kept;
    std::getline(std::ifstream(Path("to")), kept);
    EXPECT_EQ(kept, "old");
    EXPECT_EQ(access(Path("from").c_str(), F_OK), 0);
    unlink(Path("from").c_str());
    unlink(Path("to").c_str());
  }
}

// A held folder: names are reached from it, a link is gone through only when asked, and a file
// made in it lands in it even after the folder was moved and a link put in its place.
TEST_F(PlatformFiles, HeldFoldersNeverFollowALinkPutInTheirPlace) {
  PosixHost host;
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("out/link").c_str()), 0);
  FolderHandle out;
  int error = 0;
  ASSERT_TRUE(host.OpenFolder(Path("out").c_str(), out, error));
  FolderHandle below;
  EXPECT_FALSE(host.OpenFolderIn(out, "link", false, below, error));
  EXPECT_FALSE(IsOpen(below));
  ASSERT_TRUE(host.OpenFolderIn(out, "link", true, below, error));
  host.CloseFolder(below);
  EXPECT_FALSE(host.MakeFolderIn(out, "link", error));
  EXPECT_EQ(error, EEXIST);
  ASSERT_TRUE(host.MakeFolderIn(out, "sub", error));
  ASSERT_TRUE(host.OpenFolderIn(out, "sub", false, below, error));
  ASSERT_EQ(rename(Path("out/sub").c_str(), Path("moved").c_str()), 0);
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("out/sub").c_str()), 0);
  FileHandle file;
  ASSERT_TRUE(host.CreateFileInFolder(below, "A.$C", file));
  EXPECT_TRUE(CloseFile(host, file));
  EXPECT_EQ(access(Path("moved/A.$C").c_str(), F_OK), 0);
  EXPECT_NE(access(Path("elsewhere/A.$C").c_str(), F_OK), 0);
  EXPECT_TRUE(host.NameIsTakenInFolder(below, "A.$C"));
  EXPECT_FALSE(host.CreateFileInFolder(below, "A.$C", file));
  std::vector<std::string> names;
  ASSERT_TRUE(host.ListFolder(below, names, error));
  EXPECT_EQ(names, std::vector<std::string>{"A.$C"});
  EXPECT_TRUE(host.RemoveFileInFolder(below, "A.$C"));
  host.CloseFolder(below);
  host.CloseFolder(out);
}

}  // namespace
}  // namespace morvex
