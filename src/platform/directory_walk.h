// directory_walk.h: what a walk over folders needs from the machine: the entries of a folder,
// what a path is (file, folder, link, special file) with its device and inode, folders made for
// output without following links, and a path's canonical form. Reading files stays platform.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex {

enum class PathKind : uint8_t {
  Missing,    // nothing there, or a link that leads nowhere
  File,       // an ordinary file
  Directory,  // a folder
  Special,    // a device, a pipe, a socket: never opened
};

struct PathInfo {
  PathKind kind = PathKind::Missing;
  bool isLink = false;  // the name itself is a symbolic link (kind says what it leads to)
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;  // ordinary files only
  int error = 0;      // the system's error number when the path could not be looked at
};

// Looks at `path` without opening it. A symbolic link is followed to what it names, and
// `isLink` says that it was one; a link that leads nowhere gives Missing with isLink set.
// Returns true when the path could be looked at (Missing is then a dangling link).
[[nodiscard]] bool LookAtPath(const std::string& path, PathInfo& info);

// The names in folder `path`, without "." and "..", in the order the system gives them.
// Returns false with `error` set (the system's error number) when it cannot be read.
[[nodiscard]] bool ListDirectory(const std::string& path, std::vector<std::string>& names,
                                 int& error);

// The text of a system error number ("Permission denied").
[[nodiscard]] std::string SystemErrorText(int error);

// Makes folder `base` and the folders above it that are missing (links to folders among them are
// the user's and are followed), then each folder of `below` under it ("a/b/c"), where a part
// that exists must be a real folder, never a link. Returns true when the whole path is a folder
// afterwards, else false with `error` set (ENOTDIR for something else in the way).
[[nodiscard]] bool MakeDirectories(const std::string& base, const std::string& below, int& error);

// The absolute form of `path` with every link resolved, for as much of it as exists; the rest is
// appended as it is. Empty when not even the current folder can be resolved.
[[nodiscard]] std::string CanonicalPath(const std::string& path);

}  // namespace morvex
