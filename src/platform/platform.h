// platform.h: the host's services as the rest of the tree calls them: free functions over a
// Host (host.h), and printf-style console output formatted here once for every host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

// The printf conventions that Print and PrintError follow: the C99 ones. (MinGW's "printf"
// archetype is the Windows runtime's, which has no %zu; its C99 printf is "gnu_printf".)
#if defined(__MINGW32__)
#define MORVEX_PRINTF_FORMAT(text, first) __attribute__((format(gnu_printf, text, first)))
#else
#define MORVEX_PRINTF_FORMAT(text, first) __attribute__((format(printf, text, first)))
#endif

namespace morvex {

[[nodiscard]] inline bool OpenExistingFile(Host& host, const char* name, FileHandle& file) {
  return host.OpenExistingFile(name, file);
}
[[nodiscard]] inline bool GetFileSize(Host& host, FileHandle& file, uint64_t& size) {
  return host.GetFileSize(file, size);
}
[[nodiscard]] inline long ReadFile(Host& host, FileHandle& file, void* destination,
                                   std::size_t count) {
  return host.ReadFile(file, destination, count);
}
[[nodiscard]] inline bool SeekFile(Host& host, FileHandle& file, uint64_t offset) {
  return host.SeekFile(file, offset);
}
[[nodiscard]] inline bool CreateNewFile(Host& host, const char* name, FileHandle& file) {
  return host.CreateNewFile(name, file);
}
[[nodiscard]] inline bool CreateTemporaryFile(Host& host, const char* name, FileHandle& file) {
  return host.CreateTemporaryFile(name, file);
}
[[nodiscard]] inline bool WriteFile(Host& host, FileHandle& file, const void* source,
                                    std::size_t count) {
  return host.WriteFile(file, source, count);
}
[[nodiscard]] inline bool SyncFile(Host& host, FileHandle& file) { return host.SyncFile(file); }
inline void SyncFolderOf(Host& host, const char* name) { host.SyncFolderOf(name); }
[[nodiscard]] inline bool CopyPermissions(Host& host, const char* name, FileHandle& file) {
  return host.CopyPermissions(name, file);
}
inline bool CloseFile(Host& host, FileHandle& file) { return host.CloseFile(file); }
inline bool RemoveFile(Host& host, const char* name) { return host.RemoveFile(name); }
[[nodiscard]] inline bool RenameFile(Host& host, const char* from, const char* to, bool replace) {
  return host.RenameFile(from, to, replace);
}
[[nodiscard]] inline bool NameIsTaken(Host& host, const char* name) {
  return host.NameIsTaken(name);
}
[[nodiscard]] inline bool NameIsDevice(Host& host, const char* name) {
  return host.NameIsDevice(name);
}
[[nodiscard]] inline bool IsInCurrentFolder(Host& host, const char* name) {
  return host.IsInCurrentFolder(name);
}
[[nodiscard]] inline void* AllocateBlock(Host& host, std::size_t bytes) {
  return host.AllocateBlock(bytes);
}
inline void ReleaseBlock(Host& host, void* block) { host.ReleaseBlock(block); }
inline void FlushConsole(Host& host) { host.FlushConsole(); }

// Ends a program's run: flushes standard output and, when it could not take the report, says
// so on standard error in one line naming `program` and returns `failureStatus` in place of a
// successful `status`. Returns `status` otherwise.
[[nodiscard]] int FinishConsole(Host& host, const char* program, int status, int failureStatus);

// Formatted console output in the usual printf conventions.
void Print(Host& host, const char* format, ...) MORVEX_PRINTF_FORMAT(2, 3);

// Formatted output to standard error, for the tools that report there.
void PrintError(Host& host, const char* format, ...) MORVEX_PRINTF_FORMAT(2, 3);

}  // namespace morvex
