// posix_host.cc: the POSIX host. The only file that includes the system's headers for files;
// every rule about what may be opened, created or renamed on a real disk lives here.
#include "platform/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace morvex {

PosixHost::PosixHost() {
  // Past a file size limit ("ulimit -f") a write raises SIGXFSZ, which by default ends the
  // process in the middle of the file. Ignored, the write fails with EFBIG instead, and the
  // caller removes the partial file and reports it like a full disk.
  signal(SIGXFSZ, SIG_IGN);
}

bool PosixHost::OpenExistingFile(const char* name, FileHandle& file) {
  file = FileHandle{};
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
  file.id = descriptor;
  return true;
}

bool PosixHost::GetFileSize(FileHandle& file, uint64_t& size) {
  struct stat status;
  if (fstat(static_cast<int>(file.id), &status) != 0 || status.st_size < 0) return false;
  size = static_cast<uint64_t>(status.st_size);
  return true;
}

long PosixHost::ReadFile(FileHandle& file, void* destination, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<uint8_t*>(destination);
  while (done < count) {
    const ssize_t got = read(static_cast<int>(file.id), out + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

bool PosixHost::CreateNewFile(const char* name, FileHandle& file) {
  file = FileHandle{};
  const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  file.id = descriptor;
  file.writable = true;
  return true;
}

bool PosixHost::WriteFile(FileHandle& file, const void* source, std::size_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = write(static_cast<int>(file.id), in + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool PosixHost::CloseFile(FileHandle& file) {
  bool ok = true;
  if (file.id >= 0) ok = close(static_cast<int>(file.id)) == 0;
  file = FileHandle{};
  return ok;
}

bool PosixHost::RemoveFile(const char* name) { return unlink(name) == 0; }

bool PosixHost::RenameFile(const char* from, const char* to, bool replace) {
  if (replace) return rename(from, to) == 0;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the no-replace rename: a hard link never replaces either.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

bool PosixHost::NameIsTaken(const char* name) {
  struct stat status;
  if (lstat(name, &status) != 0) return false;
  return !S_ISDIR(status.st_mode);
}

void* PosixHost::AllocateBlock(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void PosixHost::ReleaseBlock(void* block) { std::free(block); }

void PosixHost::WriteConsole(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
}

void PosixHost::WriteErrors(const char* text, std::size_t length) {
  std::fflush(stdout);  // keeps the two streams in order
  std::fwrite(text, 1, length, stderr);
}

void PosixHost::FlushConsole() { std::fflush(stdout); }

}  // namespace morvex
