// posix_host.h: the host of a real run on a POSIX system: the file system relative to the
// current directory or to folders held open, the C heap, standard output and standard error,
// the monotonic clock and the terminal on standard error. An interrupt (SIGINT,
// SIGTERM, SIGHUP) removes the files the run is writing and its temporary files, then ends the
// process as the signal would have.
#pragma once

#include "platform/host.h"

namespace morvex {

// The system's no-replace rename (renameat2 with RENAME_NOREPLACE), as RenameWithoutReplacing
// calls it: 0 on success, else -1 with errno set.
using NoReplaceRename = int (*)(const char* from, const char* to);

// Gives `from` the name `to` only when nothing stands there, however late it came: by
// `noReplace` where the file system has it, else (EINVAL, ENOSYS, ENOTSUP) by a hard link, else
// by an exclusive placeholder renamed over. Returns true on success; both names stay as they
// were on failure. RenameFile's no-replace form; a test hands in a `noReplace` that fails.
[[nodiscard]] bool RenameWithoutReplacing(const char* from, const char* to,
                                          NoReplaceRename noReplace);

class PosixHost final : public Host {
 public:
  // Whether the host takes the process's signals as described above. A program's host does; a
  // library's host leaves the caller's process as it found it (it only reads files).
  enum class Signals { Take, LeaveAlone };
  explicit PosixHost(Signals signals = Signals::Take);

  [[nodiscard]] bool OpenExistingFile(const char* name, FileHandle& file) override;
  [[nodiscard]] bool GetFileSize(FileHandle& file, uint64_t& size) override;
  [[nodiscard]] long ReadFile(FileHandle& file, void* destination, std::size_t count) override;
  [[nodiscard]] bool SeekFile(FileHandle& file, uint64_t offset) override;
  [[nodiscard]] bool CreateNewFile(const char* name, FileHandle& file) override;
  [[nodiscard]] bool CreateTemporaryFile(const char* name, FileHandle& file) override;
  [[nodiscard]] bool OpenSpecialForWriting(const char* name, FileHandle& file) override;
  [[nodiscard]] bool WriteFile(FileHandle& file, const void* source, std::size_t count) override;
  [[nodiscard]] bool SyncFile(FileHandle& file) override;
  void SyncFolderOf(const char* name) override;
  [[nodiscard]] bool CopyPermissions(const char* name, FileHandle& file) override;
  bool CloseFile(FileHandle& file) override;
  bool RemoveFile(const char* name) override;
  [[nodiscard]] bool RenameFile(const char* from, const char* to, bool replace) override;
  [[nodiscard]] bool NameIsTaken(const char* name) override;
  [[nodiscard]] CaseMatch FindNameIgnoringCase(const char* name, char* found) override;
  [[nodiscard]] bool IsInCurrentFolder(const char* name) override;
  [[nodiscard]] bool LookAtPath(const char* path, PathInfo& info) override;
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
  [[nodiscard]] double MonotonicSeconds() override;
  [[nodiscard]] bool ErrorsGoToTerminal() override;
  [[nodiscard]] int TerminalColumns() override;
  [[nodiscard]] bool OutputGoesToTerminal() override;
  [[nodiscard]] StandardInputResult ReadStandardInput(std::vector<uint8_t>& bytes,
                                                      std::size_t limit) override;
  [[nodiscard]] unsigned ProcessorCount() override;
  [[nodiscard]] std::string TemporaryFolder() override;
  [[nodiscard]] void* AllocateBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;
  void WriteConsole(const char* text, std::size_t length) override;
  void WriteErrors(const char* text, std::size_t length) override;
  void FlushConsole() override;
  [[nodiscard]] bool ConsoleFailed() override;

 private:
  bool Create(int folder, const char* name, FileHandle& file, bool temporary);
  bool consoleFailed = false;
};

}  // namespace morvex
