// directory_walk_windows.cc: the Windows forms of the folder walk's services, through the
// standard library's file system (directory_walk.cc holds the POSIX ones). Windows has no inode
// that the standard library shows: the canonical path stands for it, with device 0.
#ifdef _WIN32
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/directory_walk.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 in the rest of the tree.
fs::path PathOf(const std::string& text) {
  // A path built from plain char text would be read in the system's code page; char8_t marks the
  // same bytes as UTF-8.
  return fs::path(std::u8string(text.begin(), text.end()));
}
std::string TextOf(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

PathKind KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return PathKind::File;
    case fs::file_type::directory:
      return PathKind::Directory;
    case fs::file_type::not_found:
    case fs::file_type::none:
      return PathKind::Missing;
    default:
      return PathKind::Special;
  }
}

}  // namespace

// Looks twice: at the name itself, which decides isLink and the return value, then through any
// link, which decides kind. A dangling link therefore returns true with kind Missing.
bool LookAtPath(const std::string& path, PathInfo& info) {
  info = PathInfo{};
  std::error_code error;
  const fs::file_status own = fs::symlink_status(PathOf(path), error);
  if (error || own.type() == fs::file_type::not_found) {
    info.error = error ? error.value() : 2;
    return false;
  }
  info.isLink = own.type() == fs::file_type::symlink;
  const fs::file_status status = fs::status(PathOf(path), error);
  info.kind = error ? PathKind::Missing : KindOf(status.type());
  if (info.kind == PathKind::Missing) {
    info.error = error.value();
    return true;
  }
  const fs::path canonical = fs::weakly_canonical(PathOf(path), error);
  info.inode = std::hash<std::string>{}(TextOf(canonical));
  if (info.kind == PathKind::File) {
    const auto size = fs::file_size(PathOf(path), error);
    // On an error file_size returns the largest value of its type, which must not pass for a size.
    if (!error) info.size = static_cast<uint64_t>(size);
  }
  return true;
}

// Gives bare names in no set order, without "." and "..". When reading breaks off midway, the
// names found so far stay in the list and the result is false.
bool ListDirectory(const std::string& path, std::vector<std::string>& names, int& error) {
  names.clear();
  std::error_code code;
  for (fs::directory_iterator it(PathOf(path), code), end; !code && it != end; it.increment(code)) {
    names.push_back(TextOf(it->path().filename()));
  }
  error = code.value();
  return !code;
}

std::string SystemErrorText(int error) { return std::system_category().message(error); }

// Makes base with whatever parents it lacks, links allowed, then walks below one part at a time
// and refuses a link there. Directories made before a failure stay.
bool MakeDirectories(const std::string& base, const std::string& below, int& error) {
  std::error_code code;
  fs::create_directories(PathOf(base), code);
  if (code || !fs::is_directory(PathOf(base))) {
    error = code ? code.value() : 20;
    return false;
  }
  fs::path path = PathOf(base);
  std::size_t position = 0;
  while (position < below.size()) {
    // For "a//b" the turns start at 0, 2 and 3: they give "a", an empty part that is skipped, and
    // "b", which ends at the size, 4.
    std::size_t slash = below.find('/', position);
    if (slash == std::string::npos) slash = below.size();
    if (slash > position) {
      path /= PathOf(below.substr(position, slash - position));
      const fs::file_status status = fs::symlink_status(path, code);
      if (status.type() == fs::file_type::not_found) {
        // False without an error code means that the directory appeared after the look above,
        // which is accepted.
        if (!fs::create_directory(path, code) && code) {
          error = code.value();
          return false;
        }
      } else if (status.type() != fs::file_type::directory) {
        error = 20;  // something else, or a link, in the way
        return false;
      }
    }
    position = slash + 1;
  }
  return true;
}

std::string CanonicalPath(const std::string& path) {
  std::error_code code;
  // weakly_canonical accepts parts that do not exist yet, but can leave a path relative when none
  // of it exists, so it is made absolute first.
  const fs::path canonical = fs::weakly_canonical(fs::absolute(PathOf(path), code), code);
  if (code) return {};
  std::string text = TextOf(canonical);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace morvex

#endif  // _WIN32
