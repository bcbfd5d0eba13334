// memory_host.h: a host that keeps its files in memory, captures the console and can be made
// to fail: for tests, fuzz targets and callers that hold an archive's volumes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace morvex {

// A file held in memory.
struct MemoryFile {
  std::string name;
  std::vector<uint8_t> bytes;
  bool isDirectory = false;  // stands for a directory of that name: never opens, never taken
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
  long syncs = 0;
  // True: standard output refuses text (ConsoleFailed says so).
  bool consoleFails = false;
  // True: names follow the Windows rule that CON, NUL, COM1, ... are devices (NameIsDevice).
  bool windowsDeviceNames = false;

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
  [[nodiscard]] bool WriteFile(FileHandle& file, const void* source, std::size_t count) override;
  [[nodiscard]] bool SyncFile(FileHandle& /*file*/) override {
    ++syncs;
    return true;
  }
  [[nodiscard]] bool SyncFolderOf(const char* /*name*/) override {
    ++syncs;
    return true;
  }
  [[nodiscard]] bool CopyPermissions(const char* name, FileHandle& file) override;
  bool CloseFile(FileHandle& file) override;
  bool RemoveFile(const char* name) override;
  [[nodiscard]] bool RenameFile(const char* from, const char* to, bool replace) override;
  [[nodiscard]] bool NameIsTaken(const char* name) override;
  [[nodiscard]] CaseMatch FindNameIgnoringCase(const char* name, char* found) override;
  [[nodiscard]] bool NameIsDevice(const char* name) override;
  // The files held in memory all lie in one folder, the current one: names without a '/'.
  [[nodiscard]] bool IsInCurrentFolder(const char* name) override;
  [[nodiscard]] void* AllocateBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;
  void WriteConsole(const char* text, std::size_t length) override;
  void WriteErrors(const char* text, std::size_t length) override;
  void FlushConsole() override {}
  [[nodiscard]] bool ConsoleFailed() override { return consoleFails; }

 private:
  std::vector<MemoryFile> ownFiles;
};

}  // namespace morvex
