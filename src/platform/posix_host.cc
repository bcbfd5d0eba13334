// posix_host.cc: the POSIX host. Every rule about what may be opened, created or renamed on a
// real disk lives here, the walk through folders held open, and the clean-up of unfinished
// files when the process is interrupted.
#include "platform/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "platform/any_case_open.h"

namespace morvex {
namespace {

// The files to remove should the process be interrupted. A signal handler can reach nothing
// but process-wide state, so this table is the one such state of the host; slots are claimed
// and given back with atomic operations, which a handler may read at any moment.
constexpr int kCleanupSlots = 64;
constexpr std::size_t kCleanupNameBytes = 4096;

struct CleanupSlot {
  std::atomic<int> state{0};             // 0 free, 1 being filled, 2 holds a name to remove
  std::atomic<intptr_t> descriptor{-1};  // the open file the name belongs to, -1 once closed
  std::atomic<int> folder{AT_FDCWD};     // the held folder the name is relative to
  bool temporary = false;                // stays until renamed or removed, even when closed
  char name[kCleanupNameBytes] = {};
};

CleanupSlot cleanupSlots[kCleanupSlots];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<intptr_t>::is_always_lock_free,
              "the interrupt handler reads these and must never wait for a lock");

// Everything here is async-signal-safe: unlink, signal, raise.
extern "C" void RemoveUnfinishedFilesAndEnd(int signalNumber) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.state.load() == 2) unlinkat(slot.folder.load(), slot.name, 0);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void InstallInterruptHandlers() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current;
    if (sigaction(signalNumber, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // "nohup" and friends asked to go on
    struct sigaction action = {};
    action.sa_handler = RemoveUnfinishedFilesAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

// Takes a slot for `name`; returns its index, or -1 when the name is too long or every slot is
// taken (the file is then simply not removed on an interrupt).
int WatchName(int folder, const char* name, int descriptor, bool temporary) {
  const std::size_t length = std::strlen(name);
  if (length >= kCleanupNameBytes) return -1;
  for (int i = 0; i < kCleanupSlots; ++i) {
    CleanupSlot& slot = cleanupSlots[i];
    int expected = 0;
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.name, name, length + 1);
    slot.temporary = temporary;
    slot.folder.store(folder);
    slot.descriptor.store(descriptor);
    slot.state.store(2);
    return i;
  }
  return -1;
}

void ForgetSlot(CleanupSlot& slot) {
  slot.descriptor.store(-1);
  slot.state.store(0);
}

// Gives back the slot of `name`, if one holds it.
void ForgetName(int folder, const char* name) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.state.load() == 2 && slot.folder.load() == folder &&
        std::strcmp(slot.name, name) == 0) {
      ForgetSlot(slot);
    }
  }
}

// A closed file stays watched only when it is a temporary one.
void FileClosed(int descriptor) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.state.load() != 2 || slot.descriptor.load() != descriptor) continue;
    if (slot.temporary) {
      slot.descriptor.store(-1);
    } else {
      ForgetSlot(slot);
    }
  }
}

// A rename that never replaces, on a file system that has neither renameat2's no-replace form
// nor hard links (FAT through FUSE, for instance): make `to` ours first with an exclusive
// create, which fails when anything stands there, then rename over our own empty placeholder.
bool RenameOverPlaceholder(const char* from, const char* to) {
  const int placeholder = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (placeholder < 0) return false;
  struct stat made;
  const bool known = fstat(placeholder, &made) == 0;
  close(placeholder);
  if (rename(from, to) == 0) return true;
  const int error = errno;
  // Remove the placeholder, but only if it is still the one this call made.
  struct stat now;
  if (known && lstat(to, &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino) {
    unlink(to);
  }
  errno = error;
  return false;
}

// The folder part of `name`: "." for a bare name, "/" for a name just below the root.
std::string FolderOf(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  std::string folder;
  folder.append(name, static_cast<std::size_t>(slash - name));
  return folder;
}

// Opens the ordinary file `name` (relative to `folder`) for reading. Only an ordinary file
// opens: a directory, a device or a pipe has no size to check, and opening a device can act on
// it (a tape rewinds, a terminal becomes the controlling one). So the name's type is looked at
// before the open, and again on what was opened, in case the name changed in between; the open
// neither blocks on a FIFO nor takes a terminal.
bool OpenOrdinaryFile(int folder, const char* name, FileHandle& file) {
  file = FileHandle{};
  struct stat status;
  if (fstatat(folder, name, &status, 0) != 0 || !S_ISREG(status.st_mode)) return false;
  const int descriptor = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return false;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return false;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  file.id = descriptor;
  return true;
}

PathKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::File;
  if (S_ISDIR(mode)) return PathKind::Directory;
  return PathKind::Special;
}

// LookAtPath relative to `folder`.
bool LookAt(int folder, const char* name, PathInfo& info) {
  info = PathInfo{};
  struct stat status;
  if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    info.error = errno;
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    info.isLink = true;
    if (fstatat(folder, name, &status, 0) != 0) {
      info.error = errno;
      info.kind = PathKind::Missing;
      return true;
    }
  }
  info.kind = KindOf(status.st_mode);
  info.device = static_cast<uint64_t>(status.st_dev);
  info.inode = static_cast<uint64_t>(status.st_ino);
  if (info.kind == PathKind::File && status.st_size > 0) {
    info.size = static_cast<uint64_t>(status.st_size);
  }
  return true;
}

// `head` and `tail`, with one '/' between.
std::string JoinParts(std::string head, const std::string& tail) {
  if (tail.empty()) return head;
  if (head.empty() || head.back() != '/') head.push_back('/');
  head.append(tail);
  return head;
}

int Descriptor(const FolderHandle& folder) { return static_cast<int>(folder.id); }

}  // namespace

PosixHost::PosixHost(Signals signals) {
  if (signals == Signals::LeaveAlone) return;
  // Past a file size limit ("ulimit -f") a write raises SIGXFSZ, which by default ends the
  // process in the middle of the file. Ignored, the write fails with EFBIG instead, and the
  // caller removes the partial file and reports it like a full disk.
  signal(SIGXFSZ, SIG_IGN);
  InstallInterruptHandlers();
}

bool PosixHost::OpenExistingFile(const char* name, FileHandle& file) {
  return OpenOrdinaryFile(AT_FDCWD, name, file);
}

bool PosixHost::GetFileSize(FileHandle& file, uint64_t& size) {
  struct stat status;
  if (fstat(static_cast<int>(file.id), &status) != 0 || status.st_size < 0) return false;
  size = static_cast<uint64_t>(status.st_size);
  return true;
}

bool PosixHost::SeekFile(FileHandle& file, uint64_t offset) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return lseek(static_cast<int>(file.id), static_cast<off_t>(offset), SEEK_SET) >= 0;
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

bool PosixHost::Create(int folder, const char* name, FileHandle& file, bool temporary) {
  file = FileHandle{};
  int descriptor;
  do {
    descriptor = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  WatchName(folder, name, descriptor, temporary);
  file.id = descriptor;
  file.writable = true;
  return true;
}

bool PosixHost::CreateNewFile(const char* name, FileHandle& file) {
  return Create(AT_FDCWD, name, file, false);
}

bool PosixHost::CreateTemporaryFile(const char* name, FileHandle& file) {
  return Create(AT_FDCWD, name, file, true);
}

bool PosixHost::OpenSpecialForWriting(const char* name, FileHandle& file) {
  file = FileHandle{};
  // Without O_CREAT or O_TRUNC the open changes nothing, whatever it reaches; what it reached
  // is looked at before a byte is written.
  int descriptor;
  do {
    descriptor = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    close(descriptor);
    return false;
  }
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

bool PosixHost::SyncFile(FileHandle& file) {
  while (fsync(static_cast<int>(file.id)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void PosixHost::SyncFolderOf(const char* name) {
  const std::string folder = FolderOf(name);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  // Some file systems cannot sync a folder (EINVAL, EROFS, ENOTSUP); the files are in place
  // whatever fsync says.
  static_cast<void>(fsync(descriptor));
  close(descriptor);
}

bool PosixHost::CopyPermissions(const char* name, FileHandle& file) {
  struct stat status;
  if (stat(name, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return fchmod(static_cast<int>(file.id), status.st_mode & 07777) == 0;
}

bool PosixHost::CloseFile(FileHandle& file) {
  bool ok = true;
  if (file.id >= 0) {
    FileClosed(static_cast<int>(file.id));
    ok = close(static_cast<int>(file.id)) == 0;
  }
  file = FileHandle{};
  return ok;
}

bool PosixHost::RemoveFile(const char* name) {
  const bool removed = unlink(name) == 0;
  if (removed) ForgetName(AT_FDCWD, name);
  return removed;
}

bool RenameWithoutReplacing(const char* from, const char* to, NoReplaceRename noReplace) {
  if (noReplace(from, to) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // No no-replace rename here: a hard link never replaces either; where there are no hard
  // links, an exclusive placeholder does the same.
  if (link(from, to) == 0) {
    unlink(from);
    return true;
  }
  if (errno == EPERM || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP ||
      errno == EMLINK) {
    return RenameOverPlaceholder(from, to);
  }
  return false;
}

bool PosixHost::RenameFile(const char* from, const char* to, bool replace) {
  const bool renamed =
      replace ? rename(from, to) == 0
              : RenameWithoutReplacing(from, to, [](const char* source, const char* target) {
                  return renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE);
                });
  if (renamed) ForgetName(AT_FDCWD, from);
  return renamed;
}

bool PosixHost::NameIsTaken(const char* name) {
  struct stat status;
  if (lstat(name, &status) != 0) return false;
  return !S_ISDIR(status.st_mode);
}

CaseMatch PosixHost::FindNameIgnoringCase(const char* name, char* found) {
  const char* slash = std::strrchr(name, '/');
  const char* last = slash == nullptr ? name : slash + 1;
  const std::size_t length = std::strlen(last);
  if (length == 0) return CaseMatch::None;
  DIR* folder = opendir(FolderOf(name).c_str());
  if (folder == nullptr) return CaseMatch::None;
  int matches = 0;
  bool exact = false;
  std::string match;
  while (const dirent* entry = readdir(folder)) {
    if (std::strlen(entry->d_name) != length ||
        !EqualIgnoringAsciiCase(entry->d_name, last, length)) {
      continue;
    }
    if (std::memcmp(entry->d_name, last, length) == 0) {
      exact = true;  // it stands there, though it did not open: it is the one meant
    } else if (++matches == 1) {
      match = entry->d_name;
    }
  }
  closedir(folder);
  if (exact || matches == 0) return CaseMatch::None;
  if (matches > 1) return CaseMatch::Several;
  const std::size_t folderLength = static_cast<std::size_t>(last - name);
  std::memcpy(found, name, folderLength);
  std::memcpy(found + folderLength, match.data(), length);
  return CaseMatch::One;
}

bool PosixHost::IsInCurrentFolder(const char* name) {
  if (std::strchr(name, '/') == nullptr) return true;
  const std::string folder = FolderOf(name);
  struct stat there;
  struct stat here;
  return stat(folder.c_str(), &there) == 0 && stat(".", &here) == 0 &&
         there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

bool PosixHost::LookAtPath(const char* path, PathInfo& info) {
  return LookAt(AT_FDCWD, path, info);
}

std::string PosixHost::CanonicalPath(const char* path) {
  // Resolve the longest part that exists, then put the rest back on.
  std::string head = path[0] == '\0' ? std::string(".") : std::string(path);
  std::string tail;
  for (;;) {
    char resolved[PATH_MAX];
    if (realpath(head.c_str(), resolved) != nullptr) return JoinParts(resolved, tail);
    const std::size_t slash = head.find_last_of('/');
    const std::string last = slash == std::string::npos ? head : head.substr(slash + 1);
    if (last != "." && !last.empty()) tail = JoinParts(last, tail);
    if (slash == std::string::npos) {
      head.assign(1, '.');
    } else if (slash == 0) {
      head.assign(1, '/');
    } else {
      head.resize(slash);
    }
    if (head == "." || head == "/") {
      if (realpath(head.c_str(), resolved) == nullptr) return {};
      return JoinParts(resolved, tail);
    }
  }
}

std::string PosixHost::ErrorText(int error) { return std::strerror(error); }

bool PosixHost::OpenFolder(const char* path, FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  const int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    error = errno;
    return false;
  }
  folder.id = descriptor;
  return true;
}

bool PosixHost::OpenFolderIn(FolderHandle& parent, const char* name, bool followLink,
                             FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  const int descriptor = openat(Descriptor(parent), name, flags);
  if (descriptor < 0) {
    error = errno;
    return false;
  }
  folder.id = descriptor;
  return true;
}

bool PosixHost::MakeFolderIn(FolderHandle& parent, const char* name, int& error) {
  if (mkdirat(Descriptor(parent), name, 0777) == 0) return true;
  error = errno;
  return false;
}

bool PosixHost::ListFolder(FolderHandle& folder, std::vector<std::string>& names, int& error) {
  names.clear();
  // fdopendir takes the descriptor over; a copy keeps the held one open.
  const int copy = openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = copy < 0 ? nullptr : fdopendir(copy);
  if (listing == nullptr) {
    error = errno;
    if (copy >= 0) close(copy);
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  error = errno;
  closedir(listing);
  return error == 0;
}

bool PosixHost::LookInFolder(FolderHandle& folder, const char* name, PathInfo& info) {
  return LookAt(Descriptor(folder), name, info);
}

bool PosixHost::OpenFileInFolder(FolderHandle& folder, const char* name, FileHandle& file) {
  return OpenOrdinaryFile(Descriptor(folder), name, file);
}

bool PosixHost::CreateFileInFolder(FolderHandle& folder, const char* name, FileHandle& file) {
  return Create(Descriptor(folder), name, file, false);
}

bool PosixHost::NameIsTakenInFolder(FolderHandle& folder, const char* name) {
  struct stat status;
  if (fstatat(Descriptor(folder), name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return !S_ISDIR(status.st_mode);
}

bool PosixHost::RemoveFileInFolder(FolderHandle& folder, const char* name) {
  const bool removed = unlinkat(Descriptor(folder), name, 0) == 0;
  if (removed) ForgetName(Descriptor(folder), name);
  return removed;
}

bool PosixHost::ReplaceFileInFolder(FolderHandle& folder, const char* from, const char* to) {
  // rename(2) replaces a file or a link under `to` itself, and refuses a folder there.
  const bool renamed = renameat(Descriptor(folder), from, Descriptor(folder), to) == 0;
  if (renamed) ForgetName(Descriptor(folder), from);
  return renamed;
}

void PosixHost::CloseFolder(FolderHandle& folder) {
  if (folder.id >= 0) close(Descriptor(folder));
  folder = FolderHandle{};
}

double PosixHost::MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool PosixHost::ErrorsGoToTerminal() { return isatty(STDERR_FILENO) == 1; }

int PosixHost::TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool PosixHost::OutputGoesToTerminal() { return isatty(STDOUT_FILENO) == 1; }

StandardInputResult PosixHost::ReadStandardInput(std::vector<uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  uint8_t block[16384];
  while (bytes.size() <= limit) {
    const std::size_t room = limit + 1 - bytes.size();
    const ssize_t got = read(STDIN_FILENO, block, room < sizeof block ? room : sizeof block);
    if (got == 0) return StandardInputResult::Read;
    if (got < 0) {
      if (errno == EINTR) continue;
      return StandardInputResult::CantRead;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  return StandardInputResult::TooLarge;
}

std::string PosixHost::TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

unsigned PosixHost::ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1U;
}

void* PosixHost::AllocateBlock(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void PosixHost::ReleaseBlock(void* block) { std::free(block); }

void PosixHost::WriteConsole(const char* text, std::size_t length) {
  if (std::fwrite(text, 1, length, stdout) != length) consoleFailed = true;
}

void PosixHost::WriteErrors(const char* text, std::size_t length) {
  std::fflush(stdout);  // keeps the two streams in order
  std::fwrite(text, 1, length, stderr);
}

void PosixHost::FlushConsole() {
  if (std::fflush(stdout) != 0) consoleFailed = true;
}

bool PosixHost::ConsoleFailed() {
  FlushConsole();
  return consoleFailed || std::ferror(stdout) != 0;
}

}  // namespace morvex
