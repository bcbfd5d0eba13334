// memory_host.cc: the in-memory host: files, folders and links in a vector, the console in
// strings, and budgets that make reads, writes, creates and allocations fail on cue.
#include "platform/memory_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/any_case_open.h"
#include "platform/device_names.h"

namespace morvex {
namespace {

long FindMemoryFile(const std::vector<MemoryFile>& files, const char* name) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].name == name) return static_cast<long>(i);
  }
  return -1;
}

// How many of `count` bytes a fault budget lets through; lowers the budget.
std::size_t TakeFromBudget(long& budget, std::size_t count) {
  if (budget < 0) return count;
  const std::size_t allowed =
      static_cast<std::size_t>(budget) < count ? static_cast<std::size_t>(budget) : count;
  budget -= static_cast<long>(allowed);
  return allowed;
}

std::string JoinName(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// The folder part of a path: "" for a name in the current folder.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsLink(const MemoryFile& file) { return !file.linkTo.empty(); }

bool IsOrdinary(const MemoryFile& file) {
  return !file.isDirectory && !IsLink(file) && !file.isSpecial;
}

// The number of links a lookup follows before it calls the path a loop, as Linux does.
constexpr int kMaxLinks = 40;

}  // namespace

long MemoryHost::Resolve(const std::string& path, bool followLast, int& error) const {
  const std::vector<MemoryFile>& files = *memoryFiles;
  std::string pending = path;  // what is left to walk
  std::string at;              // the folder reached so far, "" for the current one
  long index = kRoot;
  int links = 0;
  while (!pending.empty()) {
    if (pending[0] == '/') {  // from the top again
      at.clear();
      index = kRoot;
      pending.erase(0, 1);
      continue;
    }
    const std::size_t slash = pending.find('/');
    const std::string part = pending.substr(0, slash);
    pending = slash == std::string::npos ? std::string() : pending.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (index != kRoot && !files[static_cast<std::size_t>(index)].isDirectory) {
      error = ENOTDIR;
      return -1;
    }
    if (part == "..") {
      at = ParentOf(at);
      index = at.empty() ? kRoot : FindMemoryFile(files, at.c_str());
      continue;
    }
    const std::string next = JoinName(at, part);
    const long found = FindMemoryFile(files, next.c_str());
    if (found < 0) {
      error = ENOENT;
      return -1;
    }
    const MemoryFile& file = files[static_cast<std::size_t>(found)];
    if (IsLink(file) && (!pending.empty() || followLast)) {
      if (++links > kMaxLinks) {
        error = ELOOP;
        return -1;
      }
      // Walk the link's path from its folder, then what was left after it.
      pending = file.linkTo + (pending.empty() ? "" : "/" + pending);
      continue;
    }
    at = next;
    index = found;
  }
  return index;
}

bool MemoryHost::FolderPath(const FolderHandle& folder, std::string& path) const {
  if (folder.id == 0) {
    path.clear();
    return true;
  }
  const std::size_t index = static_cast<std::size_t>(folder.id - 1);
  if (index >= memoryFiles->size()) return false;
  const MemoryFile& file = (*memoryFiles)[index];
  if (!file.isDirectory || file.name.empty() || file.name[0] == '\0') return false;  // removed
  path = file.name;
  return true;
}

bool MemoryHost::TakeCreate() {
  if (createsUntilFailure == 0) return false;
  if (createsUntilFailure > 0) --createsUntilFailure;
  return true;
}

bool MemoryHost::OpenExistingFile(const char* name, FileHandle& file) {
  file = FileHandle{};
  long index = FindMemoryFile(*memoryFiles, name);
  if (index >= 0 && IsLink((*memoryFiles)[static_cast<std::size_t>(index)])) {
    int error = 0;
    index = Resolve(name, true, error);
  }
  if (index < 0) {
    int error = 0;
    index = Resolve(name, true, error);
  }
  if (index < 0) return false;
  const MemoryFile& found = (*memoryFiles)[static_cast<std::size_t>(index)];
  if (!IsOrdinary(found) || found.unreadable) return false;
  file.id = index;
  ++openFiles;
  ++opens;
  return true;
}

bool MemoryHost::GetFileSize(FileHandle& file, uint64_t& size) {
  if (sizeQueryFails) return false;
  size = (*memoryFiles)[static_cast<std::size_t>(file.id)].bytes.size();
  return true;
}

long MemoryHost::ReadFile(FileHandle& file, void* destination, std::size_t count) {
  count = TakeFromBudget(readBytesUntilFailure, count);
  const std::vector<uint8_t>& bytes = (*memoryFiles)[static_cast<std::size_t>(file.id)].bytes;
  if (file.position >= bytes.size()) return 0;
  const std::size_t available = static_cast<std::size_t>(bytes.size() - file.position);
  const std::size_t n = count < available ? count : available;
  if (n > 0) std::memcpy(destination, bytes.data() + file.position, n);
  file.position += n;
  return static_cast<long>(n);
}

bool MemoryHost::CreateNewFile(const char* name, FileHandle& file) {
  file = FileHandle{};
  if (FindMemoryFile(*memoryFiles, name) >= 0 || !TakeCreate()) return false;
  memoryFiles->push_back(MemoryFile{name, {}, false});
  file.id = static_cast<intptr_t>(memoryFiles->size() - 1);
  file.writable = true;
  ++openFiles;
  if (afterChange) afterChange();
  return true;
}

bool MemoryHost::OpenSpecialForWriting(const char* name, FileHandle& file) {
  file = FileHandle{};
  int error = 0;
  const long index = Resolve(name, true, error);
  if (index < 0 || !(*memoryFiles)[static_cast<std::size_t>(index)].isSpecial) return false;
  file.id = index;
  file.writable = true;
  ++openFiles;
  return true;
}

bool MemoryHost::WriteFile(FileHandle& file, const void* source, std::size_t count) {
  const std::size_t allowed = TakeFromBudget(writeBytesUntilFailure, count);
  const auto* in = static_cast<const uint8_t*>(source);
  std::vector<uint8_t>& bytes = (*memoryFiles)[static_cast<std::size_t>(file.id)].bytes;
  bytes.insert(bytes.end(), in, in + allowed);
  if (afterChange) afterChange();
  return allowed == count;
}

bool MemoryHost::CloseFile(FileHandle& file) {
  if (file.id >= 0) --openFiles;
  file = FileHandle{};
  return true;
}

bool MemoryHost::RemoveFile(const char* name) {
  const long index = FindMemoryFile(*memoryFiles, name);
  if (index < 0) return false;
  // Keep the indexes of other open memory files valid: leave an empty slot with no name.
  MemoryFile& slot = (*memoryFiles)[static_cast<std::size_t>(index)];
  slot.name.assign(1, '\0');  // matches no name a caller can pass
  slot.bytes.clear();
  if (afterChange) afterChange();
  return true;
}

bool MemoryHost::RenameFile(const char* from, const char* to, bool replace) {
  const long source = FindMemoryFile(*memoryFiles, from);
  const long target = FindMemoryFile(*memoryFiles, to);
  std::vector<MemoryFile>& files = *memoryFiles;
  if (source < 0 || (target >= 0 && files[static_cast<std::size_t>(target)].isDirectory)) {
    return false;
  }
  if (target >= 0 && target != source && !replace) return false;
  if (target >= 0 && target != source) {
    // One step with the rename: no state between the two is seen.
    const std::function<void()> hook = std::move(afterChange);
    afterChange = nullptr;
    RemoveFile(to);
    afterChange = hook;
  }
  const std::string oldName = from;
  const std::string newName = to;
  files[static_cast<std::size_t>(source)].name = newName;
  // What a folder holds moves with it.
  if (files[static_cast<std::size_t>(source)].isDirectory) {
    for (MemoryFile& file : files) {
      if (file.name.size() > oldName.size() && file.name.compare(0, oldName.size(), oldName) == 0 &&
          file.name[oldName.size()] == '/') {
        file.name = newName + file.name.substr(oldName.size());
      }
    }
  }
  if (afterChange) afterChange();
  return true;
}

bool MemoryHost::CopyPermissions(const char* name, FileHandle& /*file*/) {
  return NameIsTaken(name);  // memory files carry no permission bits
}

bool MemoryHost::NameIsTaken(const char* name) {
  const long index = FindMemoryFile(*memoryFiles, name);
  return index >= 0 && !(*memoryFiles)[static_cast<std::size_t>(index)].isDirectory;
}

CaseMatch MemoryHost::FindNameIgnoringCase(const char* name, char* found) {
  // A memory file's folder is its name up to the last '/', compared as it stands.
  const std::size_t length = std::strlen(name);
  const char* slash = std::strrchr(name, '/');
  const std::size_t folderLength =
      slash == nullptr ? 0 : static_cast<std::size_t>(slash - name) + 1;
  int matches = 0;
  const std::string* match = nullptr;
  for (const MemoryFile& file : *memoryFiles) {
    if (file.name.size() != length || file.name.compare(0, folderLength, name, folderLength) != 0 ||
        !EqualIgnoringAsciiCase(file.name.c_str(), name, length)) {
      continue;
    }
    if (file.name == name) return CaseMatch::None;  // the name itself stands there
    if (++matches == 1) match = &file.name;
  }
  if (matches == 0) return CaseMatch::None;
  if (matches > 1) return CaseMatch::Several;
  std::memcpy(found, match->data(), length);
  return CaseMatch::One;
}

bool MemoryHost::NameIsDevice(const char* name) {
  return windowsDeviceNames && IsReservedDeviceName(name);
}

bool MemoryHost::IsInCurrentFolder(const char* name) { return std::strchr(name, '/') == nullptr; }

bool MemoryHost::LookAtPath(const char* path, PathInfo& info) {
  info = PathInfo{};
  long index = Resolve(path, false, info.error);
  if (index == -1) return false;
  if (index >= 0 && IsLink((*memoryFiles)[static_cast<std::size_t>(index)])) {
    info.isLink = true;
    index = Resolve(path, true, info.error);
    if (index == -1) return true;  // a link to nothing
  }
  info.device = 1;
  info.inode = index == kRoot ? 0 : static_cast<uint64_t>(index) + 1;
  if (index == kRoot) {
    info.kind = PathKind::Directory;
    return true;
  }
  const MemoryFile& file = (*memoryFiles)[static_cast<std::size_t>(index)];
  info.kind = file.isDirectory ? PathKind::Directory
              : file.isSpecial ? PathKind::Special
                               : PathKind::File;
  if (info.kind == PathKind::File) info.size = file.bytes.size();
  return true;
}

std::string MemoryHost::CanonicalPath(const char* path) {
  // The longest part that leads somewhere, resolved, and the rest as it is.
  std::string head = path;
  std::string tail;
  for (;;) {
    int error = 0;
    const long index = Resolve(head, true, error);
    if (index != -1) {
      const std::string found =
          index == kRoot ? std::string() : (*memoryFiles)[static_cast<std::size_t>(index)].name;
      return "/" + (tail.empty() ? found : JoinName(found, tail));
    }
    const std::size_t slash = head.find_last_of('/');
    const std::string last = slash == std::string::npos ? head : head.substr(slash + 1);
    if (!last.empty() && last != ".") tail = tail.empty() ? last : last + "/" + tail;
    head = slash == std::string::npos ? std::string() : head.substr(0, slash);
  }
}

std::string MemoryHost::ErrorText(int error) { return std::strerror(error); }

bool MemoryHost::OpenFolder(const char* path, FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  const long index = Resolve(path, true, error);
  if (index == -1) return false;
  if (index != kRoot) {
    const MemoryFile& file = (*memoryFiles)[static_cast<std::size_t>(index)];
    if (!file.isDirectory) {
      error = ENOTDIR;
      return false;
    }
    if (file.unreadable) {
      error = EACCES;
      return false;
    }
  }
  folder.id = index == kRoot ? 0 : index + 1;
  ++heldFolders;
  return true;
}

bool MemoryHost::OpenFolderIn(FolderHandle& parent, const char* name, bool followLink,
                              FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  std::string path;
  if (!FolderPath(parent, path)) {
    error = ENOENT;
    return false;
  }
  path = JoinName(path, name);
  const long own = FindMemoryFile(*memoryFiles, path.c_str());
  if (own >= 0 && IsLink((*memoryFiles)[static_cast<std::size_t>(own)]) && !followLink) {
    error = ELOOP;
    return false;
  }
  std::string whole(1, '/');
  whole += path;
  return OpenFolder(whole.c_str(), folder, error);
}

bool MemoryHost::MakeFolderIn(FolderHandle& parent, const char* name, int& error) {
  std::string path;
  if (!FolderPath(parent, path)) {
    error = ENOENT;
    return false;
  }
  path = JoinName(path, name);
  if (FindMemoryFile(*memoryFiles, path.c_str()) >= 0) {
    error = EEXIST;
    return false;
  }
  if (!TakeCreate()) {
    error = ENOSPC;
    return false;
  }
  memoryFiles->push_back(MemoryFile{path, {}, true});
  return true;
}

bool MemoryHost::ListFolder(FolderHandle& folder, std::vector<std::string>& names, int& error) {
  names.clear();
  std::string path;
  if (!FolderPath(folder, path)) {
    error = ENOENT;
    return false;
  }
  if (folder.id > 0 && (*memoryFiles)[static_cast<std::size_t>(folder.id - 1)].unreadable) {
    error = EACCES;
    return false;
  }
  const std::string prefix = path.empty() ? std::string() : path + "/";
  for (const MemoryFile& file : *memoryFiles) {
    if (file.name.size() <= prefix.size() || file.name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const std::string rest = file.name.substr(prefix.size());
    if (rest.find('/') == std::string::npos && rest[0] != '\0') names.push_back(rest);
  }
  if (afterListing) afterListing(*this, path);
  return true;
}

bool MemoryHost::LookInFolder(FolderHandle& folder, const char* name, PathInfo& info) {
  std::string path;
  if (!FolderPath(folder, path)) {
    info = PathInfo{};
    info.error = ENOENT;
    return false;
  }
  std::string whole(1, '/');  // from the top: `path` is the folder's whole path
  whole += JoinName(path, name);
  return LookAtPath(whole.c_str(), info);
}

bool MemoryHost::OpenFileInFolder(FolderHandle& folder, const char* name, FileHandle& file) {
  std::string path;
  file = FileHandle{};
  if (!FolderPath(folder, path)) return false;
  return OpenExistingFile(JoinName(path, name).c_str(), file);
}

bool MemoryHost::CreateFileInFolder(FolderHandle& folder, const char* name, FileHandle& file) {
  std::string path;
  file = FileHandle{};
  if (!FolderPath(folder, path)) return false;
  return CreateNewFile(JoinName(path, name).c_str(), file);
}

bool MemoryHost::NameIsTakenInFolder(FolderHandle& folder, const char* name) {
  std::string path;
  if (!FolderPath(folder, path)) return false;
  return NameIsTaken(JoinName(path, name).c_str());
}

bool MemoryHost::RemoveFileInFolder(FolderHandle& folder, const char* name) {
  std::string path;
  if (!FolderPath(folder, path)) return false;
  return RemoveFile(JoinName(path, name).c_str());
}

bool MemoryHost::ReplaceFileInFolder(FolderHandle& folder, const char* from, const char* to) {
  std::string path;
  if (!FolderPath(folder, path)) return false;
  return RenameFile(JoinName(path, from).c_str(), JoinName(path, to).c_str(), true);
}

void MemoryHost::CloseFolder(FolderHandle& folder) {
  if (folder.id >= 0) --heldFolders;
  folder = FolderHandle{};
}

StandardInputResult MemoryHost::ReadStandardInput(std::vector<uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  if (standardInputFails) return StandardInputResult::CantRead;
  const std::size_t taken = std::min(standardInput.size(), limit + 1);
  bytes.assign(standardInput.begin(), standardInput.begin() + static_cast<std::ptrdiff_t>(taken));
  return taken > limit ? StandardInputResult::TooLarge : StandardInputResult::Read;
}

void* MemoryHost::AllocateBlock(std::size_t bytes) {
  if (allocationsUntilRefusal == 0) return nullptr;
  if (allocationsUntilRefusal > 0) --allocationsUntilRefusal;
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) ++liveBlocks;
  return block;
}

void MemoryHost::ReleaseBlock(void* block) {
  if (block == nullptr) return;
  --liveBlocks;
  std::free(block);
}

void MemoryHost::WriteConsole(const char* text, std::size_t length) {
  if (console != nullptr) console->append(text, length);
}

void MemoryHost::WriteErrors(const char* text, std::size_t length) {
  if (errors != nullptr) errors->append(text, length);
}

}  // namespace morvex
