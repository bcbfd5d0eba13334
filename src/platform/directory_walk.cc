// directory_walk.cc: POSIX forms of the folder walk's services.
// (directory_walk_windows.cc and process_info_windows.cc hold the Windows forms.)
#ifndef _WIN32
#include "platform/directory_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace morvex {
namespace {

PathKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::File;
  if (S_ISDIR(mode)) return PathKind::Directory;
  return PathKind::Special;
}

}  // namespace

bool LookAtPath(const std::string& path, PathInfo& info) {
  // Cleared first, so a reused `info` carries no link flag or error over from an earlier path.
  info = PathInfo{};
  struct stat status;
  // lstat describes the name itself; stat would follow a link and hide that it was one.
  if (lstat(path.c_str(), &status) != 0) {
    info.error = errno;
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    info.isLink = true;
    // This overwrites `status`, so the kind, device, inode and size below are those of the link's
    // target.
    if (stat(path.c_str(), &status) != 0) {
      info.error = errno;
      info.kind = PathKind::Missing;
      return true;
    }
  }
  info.kind = KindOf(status.st_mode);
  info.device = static_cast<uint64_t>(status.st_dev);
  info.inode = static_cast<uint64_t>(status.st_ino);
  // st_size is signed, so it is checked to be positive before the cast to an unsigned size.
  if (info.kind == PathKind::File && status.st_size > 0) {
    info.size = static_cast<uint64_t>(status.st_size);
  }
  return true;
}

bool ListDirectory(const std::string& path, std::vector<std::string>& names, int& error) {
  names.clear();
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    error = errno;
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  // Saved before closedir, which may change errno. After an error, `names` still holds the entries
  // read so far.
  error = errno;
  closedir(folder);
  return error == 0;
}

std::string SystemErrorText(int error) { return std::strerror(error); }

bool MakeDirectories(const std::string& base, const std::string& below, int& error) {
  error = 0;
  struct stat status;
  // The output folder itself: made with its parents as needed.
  for (std::size_t slash = 1; slash <= base.size(); ++slash) {
    // Stops at each '/' and at the end, so "out/a" handles "out", then "out/a". Starting at 1
    // keeps a leading '/' from giving an empty part.
    if (slash < base.size() && base[slash] != '/') continue;
    const std::string part = base.substr(0, slash);
    if (stat(part.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
        return false;
      }
    } else if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = errno;
      return false;
    }
  }
  // Below it, nothing already there is followed.
  std::string path = base;
  std::size_t position = 0;
  while (position < below.size()) {
    std::size_t slash = below.find('/', position);
    if (slash == std::string::npos) slash = below.size();
    // An empty part, as in "a//b", is skipped.
    if (slash > position) {
      path += '/';
      path.append(below, position, slash - position);
      // mkdir comes before any look: it does not follow a link in the last place but fails with
      // EEXIST, and lstat then tells a real folder from a link to one.
      if (mkdir(path.c_str(), 0777) != 0) {
        if (errno != EEXIST) {
          error = errno;
          return false;
        }
        if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
          error = ENOTDIR;
          return false;
        }
      }
    }
    position = slash + 1;
  }
  return true;
}

namespace {

// `head` and the parts of `tail` after it, with one '/' between.
std::string JoinParts(std::string head, const std::string& tail) {
  // An empty tail adds no trailing '/', and a head of "/" gets no second one.
  if (tail.empty()) return head;
  if (head.empty() || head.back() != '/') head.push_back('/');
  head.append(tail);
  return head;
}

}  // namespace

std::string CanonicalPath(const std::string& path) {
  // Resolve the longest part that exists, then put the rest back on.
  std::string head = path.empty() ? std::string(".") : path;
  std::string tail;
  for (;;) {
    char resolved[PATH_MAX];
    if (realpath(head.c_str(), resolved) != nullptr) return JoinParts(resolved, tail);
    const std::size_t slash = head.find_last_of('/');
    const std::string last = slash == std::string::npos ? head : head.substr(slash + 1);
    // Parts move from the end of `head` to the front of `tail`: if only /home exists,
    // "/home/new/f" leaves "f", then "new/f", and is put together again after /home.
    if (last != "." && !last.empty()) tail = JoinParts(last, tail);
    if (slash == std::string::npos) {
      head.assign(1, '.');
    } else if (slash == 0) {
      // Resizing to 0 would lose the root and leave an empty head.
      head.assign(1, '/');
    } else {
      head.resize(slash);
    }
    // Nothing is left to strip here; without this exit, a "." that cannot be resolved would be
    // tried forever.
    if (head == "." || head == "/") {
      if (realpath(head.c_str(), resolved) == nullptr) return {};
      return JoinParts(resolved, tail);
    }
  }
}

}  // namespace morvex

#endif  // _WIN32
