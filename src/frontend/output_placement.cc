// output_placement.cc: an output among its candidate names, with what stands there already.
#include "frontend/output_placement.h"

#include <algorithm>

#include "frontend/session.h"
#include "platform/platform.h"

namespace morvex {
namespace {

// True when `name` of the held folder, looked at as `info`, is an ordinary file (not a link) of
// exactly the `count` bytes at `bytes`.
bool HoldsTheSameBytes(Host& host, FolderHandle& folder, const std::string& name,
                       const PathInfo& info, const uint8_t* bytes, std::size_t count) {
  if (info.isLink || info.kind != PathKind::File || info.size != count) return false;
  FileHandle file;
  if (!host.OpenFileInFolder(folder, name.c_str(), file)) return false;
  std::vector<uint8_t> there(count + 1);
  const long read = ReadFile(host, file, there.data(), there.size());
  CloseFile(host, file);
  return read == static_cast<long>(count) && std::equal(bytes, bytes + count, there.begin());
}

// Writes the bytes as the new file `name` of the held folder; a file not written whole is
// removed.
bool WriteNewFileIn(Host& host, FolderHandle& folder, const std::string& name, const uint8_t* bytes,
                    std::size_t count) {
  FileHandle file;
  if (!host.CreateFileInFolder(folder, name.c_str(), file)) return false;
  const bool written = WriteFile(host, file, bytes, count);
  const bool closed = CloseFile(host, file);
  if (written && closed) return true;
  host.RemoveFileInFolder(folder, name.c_str());
  return false;
}

}  // namespace

std::vector<std::string> OutputCandidates(const std::string& stem, const std::string& tail,
                                          bool suffixAfterStem) {
  std::vector<std::string> names = {stem + tail};
  for (const char* suffix = kOutputNameSuffixes; *suffix != '\0'; ++suffix) {
    names.push_back(suffixAfterStem ? stem + *suffix + tail : stem + tail + *suffix);
  }
  return names;
}

Placement PlaceOutputFile(Host& host, FolderHandle& folder,
                          const std::vector<std::string>& candidates, const uint8_t* bytes,
                          std::size_t count, ExistingFiles existing) {
  Placement placement;
  const std::string* firstFree = nullptr;
  PathInfo atName;
  bool nameTaken = false;
  for (const std::string& candidate : candidates) {
    PathInfo info;
    const bool there = host.LookInFolder(folder, candidate.c_str(), info) &&
                       (info.kind != PathKind::Missing || info.isLink);
    if (&candidate == &candidates.front()) {
      atName = info;
      nameTaken = there;
    }
    if (!there) {
      if (firstFree == nullptr) firstFree = &candidate;
      continue;
    }
    if (HoldsTheSameBytes(host, folder, candidate, info, bytes, count)) {
      return Placement{Placed::AlreadyThere, candidate};
    }
  }
  const std::string& name = candidates.front();
  const bool folderInTheWay = atName.kind == PathKind::Directory && !atName.isLink;
  if (nameTaken && existing == ExistingFiles::NoClobber) return Placement{Placed::Kept, name};
  if (nameTaken && existing == ExistingFiles::Overwrite && !folderInTheWay) {
    // The new file whole under a name of its own first, then in place of the old one.
    for (const std::string& temporary : OutputCandidates(name, ".part", false)) {
      if (host.NameIsTakenInFolder(folder, temporary.c_str())) continue;
      if (!WriteNewFileIn(host, folder, temporary, bytes, count)) {
        return Placement{Placed::CantWrite, temporary};
      }
      if (!host.ReplaceFileInFolder(folder, temporary.c_str(), name.c_str())) {
        host.RemoveFileInFolder(folder, temporary.c_str());
        return Placement{Placed::CantReplace, name};
      }
      return Placement{Placed::Replaced, name};
    }
    return Placement{Placed::CantWrite, name + ".part"};
  }
  if (firstFree == nullptr) return Placement{Placed::NoName, name};
  if (!WriteNewFileIn(host, folder, *firstFree, bytes, count)) {
    return Placement{Placed::CantWrite, *firstFree};
  }
  return Placement{Placed::Written, *firstFree};
}

}  // namespace morvex
