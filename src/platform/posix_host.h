// posix_host.h: the host of a real run on a POSIX system: the file system relative to the
// current directory, the C heap, standard output and standard error. An interrupt (SIGINT,
// SIGTERM, SIGHUP) removes the files the run is writing and its temporary files, then ends the
// process as the signal would have.
#pragma once

#include "platform/host.h"

namespace morvex {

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
  [[nodiscard]] bool WriteFile(FileHandle& file, const void* source, std::size_t count) override;
  [[nodiscard]] bool SyncFile(FileHandle& file) override;
  [[nodiscard]] bool SyncFolderOf(const char* name) override;
  [[nodiscard]] bool CopyPermissions(const char* name, FileHandle& file) override;
  bool CloseFile(FileHandle& file) override;
  bool RemoveFile(const char* name) override;
  [[nodiscard]] bool RenameFile(const char* from, const char* to, bool replace) override;
  [[nodiscard]] bool NameIsTaken(const char* name) override;
  [[nodiscard]] CaseMatch FindNameIgnoringCase(const char* name, char* found) override;
  [[nodiscard]] bool IsInCurrentFolder(const char* name) override;
  [[nodiscard]] void* AllocateBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;
  void WriteConsole(const char* text, std::size_t length) override;
  void WriteErrors(const char* text, std::size_t length) override;
  void FlushConsole() override;
  [[nodiscard]] bool ConsoleFailed() override;

 private:
  bool Create(const char* name, FileHandle& file, bool temporary);
  bool consoleFailed = false;
};

}  // namespace morvex
