// memory_host.cc: the in-memory host: files in a vector, the console in strings, and budgets
// that make reads, writes and allocations fail on cue.
#include "platform/memory_host.h"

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

}  // namespace

bool MemoryHost::OpenExistingFile(const char* name, FileHandle& file) {
  file = FileHandle{};
  const long index = FindMemoryFile(*memoryFiles, name);
  if (index < 0 || (*memoryFiles)[static_cast<std::size_t>(index)].isDirectory) return false;
  file.id = index;
  ++openFiles;
  ++opens;
  return true;
}

bool MemoryHost::GetFileSize(FileHandle& file, uint64_t& size) {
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
  if (FindMemoryFile(*memoryFiles, name) >= 0) return false;
  memoryFiles->push_back(MemoryFile{name, {}, false});
  file.id = static_cast<intptr_t>(memoryFiles->size() - 1);
  file.writable = true;
  ++openFiles;
  return true;
}

bool MemoryHost::WriteFile(FileHandle& file, const void* source, std::size_t count) {
  const std::size_t allowed = TakeFromBudget(writeBytesUntilFailure, count);
  const auto* in = static_cast<const uint8_t*>(source);
  std::vector<uint8_t>& bytes = (*memoryFiles)[static_cast<std::size_t>(file.id)].bytes;
  bytes.insert(bytes.end(), in, in + allowed);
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
  if (target >= 0 && target != source) RemoveFile(to);
  files[static_cast<std::size_t>(source)].name = to;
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
