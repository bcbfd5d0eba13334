// folder_path.cc: walking a path one held folder at a time.
#include "platform/folder_path.h"

namespace morvex {
namespace {

// Where a part of a path ends. Windows takes either slash.
std::size_t PartEnd(const std::string& path, std::size_t position) {
#if defined(_WIN32)
  const std::size_t end = path.find_first_of("/\\", position);
#else
  const std::size_t end = path.find('/', position);
#endif
  return end == std::string::npos ? path.size() : end;
}

// How much of `path` names the top it starts from ("/", "C:/"), 0 for a relative path.
std::size_t TopLength(const std::string& path) {
#if defined(_WIN32)
  if (path.size() >= 2 && path[1] == ':') {
    return path.size() > 2 && (path[2] == '/' || path[2] == '\\') ? 3 : 2;
  }
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return 1;
#else
  if (!path.empty() && path[0] == '/') return 1;
#endif
  return 0;
}

// Holds `name` of `parent` in `folder`, making it when missing (with `make`).
FolderResult Step(Host& host, FolderHandle& parent, const std::string& name, bool followLink,
                  bool make, FolderHandle& folder, int& error) {
  if (host.OpenFolderIn(parent, name.c_str(), followLink, folder, error)) return FolderResult::Held;
  if (!make) return FolderResult::Failed;
  PathInfo info;
  if (host.LookInFolder(parent, name.c_str(), info) || info.isLink) {
    return FolderResult::InTheWay;  // there, but no folder to go through
  }
  if (!host.MakeFolderIn(parent, name.c_str(), error)) {
    // Made by someone else meanwhile is as good, if it is a folder; else the make's error holds.
    int again = 0;
    if (host.OpenFolderIn(parent, name.c_str(), false, folder, again)) return FolderResult::Held;
    return host.LookInFolder(parent, name.c_str(), info) ? FolderResult::InTheWay
                                                         : FolderResult::Failed;
  }
  if (host.OpenFolderIn(parent, name.c_str(), false, folder, error)) return FolderResult::Held;
  return FolderResult::Failed;
}

// Walks the parts of `path` from `start`, which it takes over (it is let go on every way out).
FolderResult Walk(Host& host, FolderHandle start, const std::string& path, bool followLinks,
                  bool make, FolderHandle& folder, int& error) {
  FolderHandle at = start;
  std::size_t position = TopLength(path);
  while (position < path.size()) {
    const std::size_t end = PartEnd(path, position);
    const std::string part = path.substr(position, end - position);
    position = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !followLinks) {  // never out of the folder it is below
      host.CloseFolder(at);
      return FolderResult::InTheWay;
    }
    FolderHandle next;
    const FolderResult result = Step(host, at, part, followLinks, make, next, error);
    host.CloseFolder(at);
    if (result != FolderResult::Held) return result;
    at = next;
  }
  folder = at;
  return FolderResult::Held;
}

// `path` held whole where the host opens it so; else walked one folder at a time from its top
// (its root or the current folder), the missing ones made when `make` says so.
FolderResult OpenFromTop(Host& host, const std::string& path, bool make, FolderHandle& folder,
                         int& error) {
  folder = FolderHandle{};
  if (host.OpenFolder(path.empty() ? "." : path.c_str(), folder, error)) return FolderResult::Held;
  FolderHandle start;
  const std::size_t top = TopLength(path);
  if (!host.OpenFolder(top == 0 ? "." : path.substr(0, top).c_str(), start, error)) {
    return FolderResult::Failed;
  }
  return Walk(host, start, path, true, make, folder, error);
}

}  // namespace

FolderResult OpenOrMakeFolder(Host& host, const std::string& path, FolderHandle& folder,
                              int& error) {
  return OpenFromTop(host, path, true, folder, error);
}

FolderResult OpenFolderPath(Host& host, const std::string& path, FolderHandle& folder, int& error) {
  return OpenFromTop(host, path, false, folder, error);
}

FolderResult OpenOrMakeFolderBelow(Host& host, FolderHandle& base, const std::string& below,
                                   FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  FolderHandle start;
  if (!host.OpenFolderIn(base, ".", true, start, error)) return FolderResult::Failed;
  return Walk(host, start, below, false, true, folder, error);
}

std::string FolderResultText(Host& host, FolderResult result, int error) {
  if (result == FolderResult::InTheWay) return "a file or a link stands in the way";
  return host.ErrorText(error);
}

}  // namespace morvex
