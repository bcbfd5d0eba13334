#include "scan/scan_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace morvex {
namespace {

// A host with no files whose console waits can be awaited from another thread: what the run
// wrote, as it wrote it.
class WatchedConsoleHost final : public Host {
 public:
  bool OpenExistingFile(const char*, FileHandle&) override { return false; }
  bool GetFileSize(FileHandle&, uint64_t&) override { return false; }
  long ReadFile(FileHandle&, void*, std::size_t) override { return -1; }
  bool CreateNewFile(const char*, FileHandle&) override { return false; }
  bool CreateTemporaryFile(const char*, FileHandle&) override { return false; }
  bool OpenSpecialForWriting(const char*, FileHandle&) override { return false; }
  bool WriteFile(FileHandle&, const void*, std::size_t) override { return false; }
  bool SyncFile(FileHandle&) override { return false; }
  void SyncFolderOf(const char*) override {}
  bool CopyPermissions(const char*, FileHandle&) override { return false; }
  bool CloseFile(FileHandle&) override { return true; }
  bool RemoveFile(const char*) override { return false; }
  bool RenameFile(const char*, const char*, bool) override { return false; }
  bool NameIsTaken(const char*) override { return false; }
  bool IsInCurrentFolder(const char*) override { return true; }
  bool LookAtPath(const char*, PathInfo&) override { return false; }
  std::string CanonicalPath(const char*) override { return "/"; }
  std::string ErrorText(int) override { return "refused"; }
  bool OpenFolder(const char*, FolderHandle&, int&) override { return false; }
  bool OpenFolderIn(FolderHandle&, const char*, bool, FolderHandle&, int&) override {
    return false;
  }
  bool MakeFolderIn(FolderHandle&, const char*, int&) override { return false; }
  bool ListFolder(FolderHandle&, std::vector<std::string>&, int&) override { return false; }
  bool LookInFolder(FolderHandle&, const char*, PathInfo&) override { return false; }
  bool OpenFileInFolder(FolderHandle&, const char*, FileHandle&) override { return false; }
  bool CreateFileInFolder(FolderHandle&, const char*, FileHandle&) override { return false; }
  bool NameIsTakenInFolder(FolderHandle&, const char*) override { return false; }
  bool RemoveFileInFolder(FolderHandle&, const char*) override { return false; }
  bool ReplaceFileInFolder(FolderHandle&, const char*, const char*) override { return false; }
  void CloseFolder(FolderHandle& folder) override { folder = FolderHandle{}; }
  double MonotonicSeconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool ErrorsGoToTerminal() override { return false; }
  int TerminalColumns() override { return 80; }
  bool OutputGoesToTerminal() override { return false; }
  StandardInputResult ReadStandardInput(std::vector<uint8_t>&, std::size_t) override {
    return StandardInputResult::CantRead;
  }
  unsigned ProcessorCount() override { return 1; }
  void* AllocateBlock(std::size_t bytes) override { return ::operator new(bytes); }
  void ReleaseBlock(void* block) override { ::operator delete(block); }
  void WriteConsole(const char* text, std::size_t length) override { Append(output, text, length); }
  void WriteErrors(const char* text, std::size_t length) override { Append(errors, text, length); }
  void FlushConsole() override {}
  bool ConsoleFailed() override { return false; }

  // Waits until `text` stands in the output (or the errors); false when it did not come within
  // a minute, which only a run that never writes it takes.
  bool AwaitText(const std::string& text, bool inErrors) {
    std::unique_lock<std::mutex> lock(mutex);
    return written.wait_for(lock, std::chrono::minutes(1), [&] {
      return (inErrors ? errors : output).find(text) != std::string::npos;
    });
  }

  std::string Errors() {
    std::lock_guard<std::mutex> lock(mutex);
    return errors;
  }
  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex);
    return output;
  }

 private:
  void Append(std::string& to, const char* text, std::size_t length) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      to.append(text, length);
    }
    written.notify_all();
  }

  std::mutex mutex;
  std::condition_variable written;
  std::string output;
  std::string errors;
};

ScanJob KnownFailure(const std::string& shown) {
  ScanJob job;
  job.kind = JobKind::Failed;
  job.shown = shown;
  job.fatal = kCantOpenArchive;
  job.fatalText = "can't open archive " + shown;
  return job;
}

// A finder that hands on its first archive and then waits, as one does over a large container
// or a slow disk, until the run has drawn its bar and reported that archive; only then does it
// find the second and end.
TEST(ScanRun, ReportsAndDrawsTheBarBeforeTheFindingEnds) {
  WatchedConsoleHost host;
  bool barBeforeEnd = false;
  bool lineBeforeEnd = false;
  ScanSetup setup;
  setup.progress = true;
  setup.columns = 100;
  setup.find = [&](const std::vector<std::string>&, const FindOptions& options,
                   FindResult& result) {
    result.jobs.push_back(KnownFailure("first.$Z"));
    result.filesFound = 7;
    options.publish(result);
    barBeforeEnd = host.AwaitText("7 files found", true);
    lineBeforeEnd = host.AwaitText("first.$Z: can't open archive first.$Z\n", false);
    result.jobs.push_back(KnownFailure("second.$Z"));
  };
  std::vector<std::string> arguments = {"morvex-scan", "-j", "2", "coll"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const int status = RunScanWith(host, static_cast<int>(argv.size()), argv.data(), setup);
  EXPECT_TRUE(barBeforeEnd) << host.Errors();
  EXPECT_TRUE(lineBeforeEnd) << host.Output();
  EXPECT_EQ(status, kScanFailures);
  EXPECT_NE(host.Errors().find("1+ archives"), std::string::npos) << host.Errors();
  const std::string output = host.Output();
  EXPECT_EQ(output.substr(0, output.find("2 archives")),
            "first.$Z: can't open archive first.$Z\nsecond.$Z: can't open archive second.$Z\n");
}

}  // namespace
}  // namespace morvex
