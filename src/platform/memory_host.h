// memory_host.h: a host that keeps its files and folders in memory, captures the console and
// can be made to fail: for tests, fuzz targets and callers that hold an archive's volumes in
// memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace morvex {

// A file held in memory. Its name is its whole path from the host's current folder, the parts
// apart by '/' ("coll/games/GAME.$Z"). A name is looked up whole first, so volumes can be held
// under any name; only paths walked through folders need their folders held as entries too.
struct MemoryFile {
  std::string name;
  std::vector<uint8_t> bytes;
  bool isDirectory = false;  // stands for a directory of that name: never opens, never taken
  // Not empty: a symbolic link to this path, relative to the link's folder or, beginning with
  // '/', to the current folder.
  std::string linkTo = {};
  bool isSpecial = false;   // a device, a pipe or a socket: never opens for reading
  bool unreadable = false;  // a folder that cannot be held or listed, a file that cannot open
};

class MemoryHost final : public Host {
 public:
  // Every open, size, read, create, write and test goes to these files; created files are
  // appended. By default the host's own (empty) list.
  std::vector<MemoryFile>* memoryFiles = &ownFiles;
  // Console text is appended here; null: it is dropped.
  std::string* console = nullptr;
  // Error text is appended here; null: it is dropped.
  std::string* errors = nullptr;
  // -1: the heap never refuses. Otherwise this many more allocations succeed, then all fail.
  long allocationsUntilRefusal = -1;
  // -1: writes never fail. Otherwise this many more bytes are written, then writes come up short.
  long writeBytesUntilFailure = -1;
  // -1: reads never fail. Otherwise this many more bytes are read, then reads come up short.
  long readBytesUntilFailure = -1;
  // Blocks allocated and not yet released, for leak checks.
  long liveBlocks = 0;
  // Files opened or created and not yet closed, for leak checks.
  long openFiles = 0;
  // Existing files opened for reading since the host was made, for checks that a reader opens a
  // file once.
  long opens = 0;
  // Syncs of files and folders asked for, for checks that outputs are made durable.
  long syncs = 0;        // files pushed to the disk (SyncFile)
  long folderSyncs = 0;  // folders pushed to the disk (SyncFolderOf)
  // True: standard output refuses text (ConsoleFailed says so).
  bool consoleFails = false;
  // True: names follow the Windows rule that CON, NUL, COM1, ... are devices (NameIsDevice).
  bool windowsDeviceNames = false;
  // True: the size of an open file cannot be told (GetFileSize fails).
  bool sizeQueryFails = false;
  // -1: files and folders are always made. Otherwise this many more are made, then the disk is
  // full (ENOSPC).
  long createsUntilFailure = -1;
  // Called after every file or folder made, written to, renamed or removed: a test that copies
  // the files there sees each state a run killed at that moment would leave.
  std::function<void()> afterChange;
  // Called with a folder's path ("" for the current folder) each time it has been listed, to
  // change what it holds between the listing and what is read of it.
  std::function<void(MemoryHost&, const std::string&)> afterListing;
  // Folders held and not yet let go, for leak checks.
  long heldFolders = 0;
  // What the clock says, and how far it moves on each look; the terminal on standard error;
  // the processors.
  double clockSeconds = 0;
  double clockStep = 0;
  bool errorsToTerminal = false;
  int terminalColumns = 80;
  bool outputToTerminal = false;
  // What standard input holds; true: reading it fails.
  std::vector<uint8_t> standardInput;
  bool standardInputFails = false;
  unsigned processors = 1;

  [[nodiscard]] bool OpenExistingFile(const char* name, FileHandle& file) override;
  [[nodiscard]] bool GetFileSize(FileHandle& file, uint64_t& size) override;
  [[nodiscard]] long ReadFile(FileHandle& file, void* destination, std::size_t count) override;
  [[nodiscard]] bool SeekFile(FileHandle& file, uint64_t offset) override {
    file.position = offset;
    return true;
  }
  [[nodiscard]] bool CreateNewFile(const char* name, FileHandle& file) override;
  [[nodiscard]] bool CreateTemporaryFile(const char* name, FileHandle& file) override {
    return CreateNewFile(name, file);
  }
  [[nodiscard]] bool OpenSpecialForWriting(const char* name, FileHandle& file) override;
  [[nodiscard]] bool WriteFile(FileHandle& file, const void* source, std::size_t count) override;
  [[nodiscard]] bool SyncFile(FileHandle& /*file*/) override {
    ++syncs;
    return true;
  }
  void SyncFolderOf(const char* /*name*/) override { ++folderSyncs; }
  [[nodiscard]] bool CopyPermissions(const char* name, FileHandle& file) override;
  bool CloseFile(FileHandle& file) override;
  bool RemoveFile(const char* name) override;
  [[nodiscard]] bool RenameFile(const char* from, const char* to, bool replace) override;
  [[nodiscard]] bool NameIsTaken(const char* name) override;
  [[nodiscard]] CaseMatch FindNameIgnoringCase(const char* name, char* found) override;
  [[nodiscard]] bool NameIsDevice(const char* name) override;
  // The files held in memory all lie in one folder, the current one: names without a '/'.
  [[nodiscard]] bool IsInCurrentFolder(const char* name) override;
  [[nodiscard]] bool LookAtPath(const char* path, PathInfo& info) override;
  // The current folder is "/" here.
  [[nodiscard]] std::string CanonicalPath(const char* path) override;
  [[nodiscard]] std::string ErrorText(int error) override;
  [[nodiscard]] bool OpenFolder(const char* path, FolderHandle& folder, int& error) override;
  [[nodiscard]] bool OpenFolderIn(FolderHandle& parent, const char* name, bool followLink,
                                  FolderHandle& folder, int& error) override;
  [[nodiscard]] bool MakeFolderIn(FolderHandle& parent, const char* name, int& error) override;
  [[nodiscard]] bool ListFolder(FolderHandle& folder, std::vector<std::string>& names,
                                int& error) override;
  [[nodiscard]] bool LookInFolder(FolderHandle& folder, const char* name, PathInfo& info) override;
  [[nodiscard]] bool OpenFileInFolder(FolderHandle& folder, const char* name,
                                      FileHandle& file) override;
  [[nodiscard]] bool CreateFileInFolder(FolderHandle& folder, const char* name,
                                        FileHandle& file) override;
  [[nodiscard]] bool NameIsTakenInFolder(FolderHandle& folder, const char* name) override;
  bool RemoveFileInFolder(FolderHandle& folder, const char* name) override;
  [[nodiscard]] bool ReplaceFileInFolder(FolderHandle& folder, const char* from,
                                         const char* to) override;
  void CloseFolder(FolderHandle& folder) override;
  [[nodiscard]] double MonotonicSeconds() override {
    const double now = clockSeconds;
    clockSeconds += clockStep;
    return now;
  }
  [[nodiscard]] bool ErrorsGoToTerminal() override { return errorsToTerminal; }
  [[nodiscard]] int TerminalColumns() override { return terminalColumns; }
  [[nodiscard]] bool OutputGoesToTerminal() override { return outputToTerminal; }
  [[nodiscard]] StandardInputResult ReadStandardInput(std::vector<uint8_t>& bytes,
                                                      std::size_t limit) override;
  [[nodiscard]] unsigned ProcessorCount() override { return processors; }
  [[nodiscard]] void* AllocateBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;
  void WriteConsole(const char* text, std::size_t length) override;
  void WriteErrors(const char* text, std::size_t length) override;
  void FlushConsole() override {}
  [[nodiscard]] bool ConsoleFailed() override { return consoleFails; }

 private:
  // Where `path` leads: the index of its file, kRoot for the current folder, -1 when nothing
  // is there (with `error`). Links are followed, the last part's only with `followLast`.
  static constexpr long kRoot = -2;
  long Resolve(const std::string& path, bool followLast, int& error) const;
  // The path of a held folder ("" for the current one), false when it is gone.
  bool FolderPath(const FolderHandle& folder, std::string& path) const;
  bool TakeCreate();
  std::vector<MemoryFile> ownFiles;
};

}  // namespace morvex
