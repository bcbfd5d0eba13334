// platform.h: the one door to the host: files, heap and console. Everything else reaches the
// machine through these functions, so a test or a fuzz target can serve files from memory,
// capture the console and make the heap or a write refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvex {

// A file held in memory; used in place of the file system when `Platform::memoryFiles` is set.
struct MemoryFile {
  std::string name;
  std::vector<uint8_t> bytes;
  bool isDirectory = false;  // stands for a directory of that name: never opens, never taken
};

struct Platform {
  // Null: the real file system (names relative to the current directory). Otherwise every
  // open, size, read, create, write and test goes to these files; created files are appended.
  std::vector<MemoryFile>* memoryFiles = nullptr;
  // Null: standard output. Otherwise console text is appended here.
  std::string* console = nullptr;
  // Null: standard error. Otherwise error text is appended here.
  std::string* errors = nullptr;
  // -1: the heap never refuses. Otherwise this many more allocations succeed, then all fail.
  long allocationsUntilRefusal = -1;
  // -1: writes never fail. Otherwise this many more bytes are written, then writes come up short.
  long writeBytesUntilFailure = -1;
  // -1: reads never fail. Otherwise this many more bytes are read, then reads come up short.
  long readBytesUntilFailure = -1;
  // Blocks allocated and not yet released, for leak checks in tests.
  long liveBlocks = 0;
};

// An open file: a descriptor on the real file system or an index into `memoryFiles`.
struct FileHandle {
  int descriptor = -1;
  long memoryIndex = -1;
  uint64_t position = 0;  // memory files only
  bool writable = false;
};

[[nodiscard]] inline bool IsOpen(const FileHandle& file) {
  return file.descriptor >= 0 || file.memoryIndex >= 0;
}

// Opens an existing ordinary file for reading only. A directory, a device or a pipe does not
// open. Returns true on success.
[[nodiscard]] bool OpenExistingFile(Platform& platform, const char* name, FileHandle& file);

// Size in bytes of an open file. Returns false when it cannot be determined.
[[nodiscard]] bool GetFileSize(Platform& platform, FileHandle& file, uint64_t& size);

// Reads up to `count` bytes at the file's position. Returns the number read (less at the end of
// the file), or -1 on an error.
[[nodiscard]] long ReadFile(Platform& platform, FileHandle& file, void* destination,
                            std::size_t count);

// Creates a new file for writing. Never empties, replaces or follows what already stands under
// that name (a file, a link, a directory): the create then fails. Returns true on success.
[[nodiscard]] bool CreateNewFile(Platform& platform, const char* name, FileHandle& file);

// Writes `count` bytes. Returns true only when every byte was written.
[[nodiscard]] bool WriteFile(Platform& platform, FileHandle& file, const void* source,
                             std::size_t count);

// Closes the file if it is open; the handle is closed afterwards. Returns false when the close
// reported an error (for a written file: its data may not have reached the disk).
bool CloseFile(Platform& platform, FileHandle& file);

// Removes a file that this run created. Returns true on success.
bool RemoveFile(Platform& platform, const char* name);

// Gives the file `from` the name `to` in one step. With `replace` a file of that name is
// replaced; without it the rename fails when anything stands under `to`, however late it came.
// Returns true on success; on failure both names stay as they were.
[[nodiscard]] bool RenameFile(Platform& platform, const char* from, const char* to, bool replace);

// True when a name in the current directory is taken by anything but a directory: an ordinary
// file, or a symbolic link (even a dangling one), which is never written through.
[[nodiscard]] bool NameIsTaken(Platform& platform, const char* name);

// Heap blocks. AllocateBlock returns nullptr when the heap refuses; ReleaseBlock takes nullptr.
[[nodiscard]] void* AllocateBlock(Platform& platform, std::size_t bytes);
void ReleaseBlock(Platform& platform, void* block);

// Formatted console output in the usual printf conventions.
void Print(Platform& platform, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formatted output to standard error (or `errors`), for the tools that report there.
void PrintError(Platform& platform, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes standard output (a no-op for a captured console).
void FlushConsole(Platform& platform);

}  // namespace morvex
