// windows_host.h: the host of a real run on 64-bit Windows: the file system through the
// wide-character API (names are UTF-8 inside the programs, UTF-16 at the system), the C heap,
// and standard output and standard error as text streams whose line ends go out as CR LF.
// Ctrl+C, Ctrl+Break and closing the console remove the files the run is writing and its
// temporary files before the process ends.
#pragma once

#include <mutex>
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
  [[nodiscard]] bool OpenSpecialForWriting(const char* name, FileHandle& file) override;
  [[nodiscard]] bool WriteFile(FileHandle& file, const void* source, std::size_t count) override;
  [[nodiscard]] bool SyncFile(FileHandle& file) override;
  void SyncFolderOf(const char* name) override;
  [[nodiscard]] bool CopyPermissions(const char* name, FileHandle& file) override;
  bool CloseFile(FileHandle& file) override;
  bool RemoveFile(const char* name) override;
  [[nodiscard]] bool RenameFile(const char* from, const char* to, bool replace) override;
  [[nodiscard]] bool NameIsTaken(const char* name) override;
  [[nodiscard]] bool NameIsDevice(const char* name) override;
  [[nodiscard]] bool IsInCurrentFolder(const char* name) override;
  [[nodiscard]] bool LookAtPath(const char* path, PathInfo& info) override;
  [[nodiscard]] std::string CanonicalPath(const char* path) override;
  [[nodiscard]] char PathSeparator() const override { return '\\'; }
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
  bool Create(const char* name, FileHandle& file, bool temporary);
  // A held folder is its path and a handle that keeps it from being moved or removed (it is
  // open without delete sharing), so that the names under it stay under it.
  struct HeldFolder {
    std::string path;
    void* handle = nullptr;  // null: a free slot
  };
  bool Hold(const std::string& path, FolderHandle& folder, int& error);
  std::string PathIn(const FolderHandle& folder, const char* name);
  std::mutex foldersLock;
  std::vector<HeldFolder> folders;
  bool makesLineEnds = true;  // false: the streams' own mode makes them
  bool consoleFailed = false;
  bool consoleEndedInCr = false;
  bool errorsEndedInCr = false;
};

// The program's arguments as UTF-8, taken from the wide command line, so that a name in any
// script reaches the file system whole whatever the console's code page.
std::vector<std::string> WideCommandLineArguments();

}  // namespace morvex
