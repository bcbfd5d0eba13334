// windows_host.h: the host of a real run on 64-bit Windows: the file system through the
// wide-character API (names are UTF-8 inside the programs, UTF-16 at the system), the C heap,
// and standard output and standard error as text streams whose line ends go out as CR LF.
// Ctrl+C, Ctrl+Break and closing the console remove the files the run is writing and its
// temporary files before the process ends.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace morvex {

class WindowsHost final : public Host {
 public:
  // Whether the host takes over the process's console as described above (binary standard
  // streams with its own CR LF line ends, and the console's control events). A program's host
  // does; a library's host leaves the caller's process as it found it (it only reads files).
  enum class Signals { Take, LeaveAlone };
  explicit WindowsHost(Signals signals = Signals::Take);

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
  [[nodiscard]] bool NameIsDevice(const char* name) override;
  [[nodiscard]] bool IsInCurrentFolder(const char* name) override;
  [[nodiscard]] void* AllocateBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;
  void WriteConsole(const char* text, std::size_t length) override;
  void WriteErrors(const char* text, std::size_t length) override;
  void FlushConsole() override;
  [[nodiscard]] bool ConsoleFailed() override;

 private:
  bool Create(const char* name, FileHandle& file, bool temporary);
  bool makesLineEnds = true;  // false: the streams' own mode makes them
  bool consoleFailed = false;
  bool consoleEndedInCr = false;
  bool errorsEndedInCr = false;
};

// The program's arguments as UTF-8, taken from the wide command line, so that a name in any
// script reaches the file system whole whatever the console's code page.
std::vector<std::string> WideCommandLineArguments();

}  // namespace morvex
