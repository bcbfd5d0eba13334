// platform.cc: POSIX and in-memory forms of the host services. The only file that includes
// system headers or touches the file system, the heap or standard output.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvex {
namespace {

long FindMemoryFile(const Platform& platform, const char* name) {
  const std::vector<MemoryFile>& files = *platform.memoryFiles;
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

// Formats to `stream`, or appends to `captured` when it is set.
void PrintTo(std::FILE* stream, std::string* captured, const char* format, va_list arguments) {
  if (captured == nullptr) {
    std::vfprintf(stream, format, arguments);
    return;
  }
  va_list copy;
  va_copy(copy, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    const std::size_t old = captured->size();
    captured->resize(old + static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(captured->data() + old, static_cast<std::size_t>(needed) + 1, format, arguments);
    captured->resize(old + static_cast<std::size_t>(needed));
  }
}

}  // namespace

bool OpenExistingFile(Platform& platform, const char* name, FileHandle& file) {
  file = FileHandle{};
  if (platform.memoryFiles != nullptr) {
    const long index = FindMemoryFile(platform, name);
    if (index < 0 || (*platform.memoryFiles)[static_cast<std::size_t>(index)].isDirectory) {
      return false;
    }
    file.memoryIndex = index;
    return true;
  }
  // Not blocking on a FIFO in the way, and only an ordinary file opens: a directory, a device
  // or a pipe has no size to check and could stall the run.
  const int descriptor = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return false;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  file.descriptor = descriptor;
  return true;
}

bool GetFileSize(Platform& platform, FileHandle& file, uint64_t& size) {
  if (file.memoryIndex >= 0) {
    size = (*platform.memoryFiles)[static_cast<std::size_t>(file.memoryIndex)].bytes.size();
    return true;
  }
  struct stat status;
  if (fstat(file.descriptor, &status) != 0 || status.st_size < 0) return false;
  size = static_cast<uint64_t>(status.st_size);
  return true;
}

long ReadFile(Platform& platform, FileHandle& file, void* destination, std::size_t count) {
  count = TakeFromBudget(platform.readBytesUntilFailure, count);
  if (file.memoryIndex >= 0) {
    const std::vector<uint8_t>& bytes =
        (*platform.memoryFiles)[static_cast<std::size_t>(file.memoryIndex)].bytes;
    if (file.position >= bytes.size()) return 0;
    const std::size_t available = static_cast<std::size_t>(bytes.size() - file.position);
    const std::size_t n = count < available ? count : available;
    if (n > 0) std::memcpy(destination, bytes.data() + file.position, n);
    file.position += n;
    return static_cast<long>(n);
  }
  std::size_t done = 0;
  auto* out = static_cast<uint8_t*>(destination);
  while (done < count) {
    const ssize_t got = read(file.descriptor, out + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

bool CreateNewFile(Platform& platform, const char* name, FileHandle& file) {
  file = FileHandle{};
  if (platform.memoryFiles != nullptr) {
    if (FindMemoryFile(platform, name) >= 0) return false;
    platform.memoryFiles->push_back(MemoryFile{name, {}, false});
    file.memoryIndex = static_cast<long>(platform.memoryFiles->size() - 1);
    file.writable = true;
    return true;
  }
  // Past a file size limit ("ulimit -f") a write raises SIGXFSZ, which by default ends the
  // process in the middle of the file. Ignored, the write fails with EFBIG instead, and the
  // caller removes the partial file and reports it like a full disk.
  signal(SIGXFSZ, SIG_IGN);
  const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  file.descriptor = descriptor;
  file.writable = true;
  return true;
}

bool WriteFile(Platform& platform, FileHandle& file, const void* source, std::size_t count) {
  const std::size_t allowed = TakeFromBudget(platform.writeBytesUntilFailure, count);
  const auto* in = static_cast<const uint8_t*>(source);
  if (file.memoryIndex >= 0) {
    std::vector<uint8_t>& bytes =
        (*platform.memoryFiles)[static_cast<std::size_t>(file.memoryIndex)].bytes;
    bytes.insert(bytes.end(), in, in + allowed);
    return allowed == count;
  }
  std::size_t done = 0;
  while (done < allowed) {
    const ssize_t put = write(file.descriptor, in + done, allowed - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return allowed == count;
}

bool CloseFile(Platform& /*platform*/, FileHandle& file) {
  bool ok = true;
  if (file.descriptor >= 0) ok = close(file.descriptor) == 0;
  file = FileHandle{};
  return ok;
}

bool RemoveFile(Platform& platform, const char* name) {
  if (platform.memoryFiles != nullptr) {
    const long index = FindMemoryFile(platform, name);
    if (index < 0) return false;
    // Keep the indexes of other open memory files valid: leave an empty slot with no name.
    MemoryFile& slot = (*platform.memoryFiles)[static_cast<std::size_t>(index)];
    slot.name.assign(1, '\0');  // matches no name a caller can pass
    slot.bytes.clear();
    return true;
  }
  return unlink(name) == 0;
}

bool RenameFile(Platform& platform, const char* from, const char* to, bool replace) {
  if (platform.memoryFiles != nullptr) {
    const long source = FindMemoryFile(platform, from);
    const long target = FindMemoryFile(platform, to);
    std::vector<MemoryFile>& files = *platform.memoryFiles;
    if (source < 0 || (target >= 0 && files[static_cast<std::size_t>(target)].isDirectory)) {
      return false;
    }
    if (target >= 0 && target != source && !replace) return false;
    if (target >= 0 && target != source) RemoveFile(platform, to);
    files[static_cast<std::size_t>(source)].name = to;
    return true;
  }
  if (replace) return rename(from, to) == 0;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the no-replace rename: a hard link never replaces either.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

bool NameIsTaken(Platform& platform, const char* name) {
  if (platform.memoryFiles != nullptr) {
    const long index = FindMemoryFile(platform, name);
    return index >= 0 && !(*platform.memoryFiles)[static_cast<std::size_t>(index)].isDirectory;
  }
  struct stat status;
  if (lstat(name, &status) != 0) return false;
  return !S_ISDIR(status.st_mode);
}

void* AllocateBlock(Platform& platform, std::size_t bytes) {
  if (platform.allocationsUntilRefusal == 0) return nullptr;
  if (platform.allocationsUntilRefusal > 0) --platform.allocationsUntilRefusal;
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) ++platform.liveBlocks;
  return block;
}

void ReleaseBlock(Platform& platform, void* block) {
  if (block == nullptr) return;
  --platform.liveBlocks;
  std::free(block);
}

void Print(Platform& platform, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintTo(stdout, platform.console, format, arguments);
  va_end(arguments);
}

void PrintError(Platform& platform, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (platform.errors == nullptr) std::fflush(stdout);  // keeps the two streams in order
  PrintTo(stderr, platform.errors, format, arguments);
  va_end(arguments);
}

void FlushConsole(Platform& platform) {
  if (platform.console == nullptr) std::fflush(stdout);
}

}  // namespace morvex
