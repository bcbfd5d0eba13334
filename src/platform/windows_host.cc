// windows_host.cc: the Windows host. Every rule about what may be opened, created or renamed on
// a Windows disk lives here: names go to the wide-character API as UTF-16, a create never
// replaces (CREATE_NEW) nor follows a link or junction, device names never open, and console
// line ends go out as CR LF exactly once.
#include "platform/windows_host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>
// windows.h names WriteConsoleA and WriteConsoleW "WriteConsole"; the host's own comes first.
#undef WriteConsole

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "platform/device_names.h"
#include "platform/name_charset.h"
#include "platform/system_host.h"

namespace morvex {
namespace {

// UTF-8 to UTF-16; false for a name that is no valid UTF-8.
bool Wide(const char* name, std::wstring& wide) {
  const int length = static_cast<int>(std::strlen(name));
  wide.clear();
  if (length == 0) return true;
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, length, nullptr, 0);
  if (needed <= 0) return false;
  wide.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, length, wide.data(), needed) ==
         needed;
}

// Names in the device namespace (\\.\COM1, \\.\PhysicalDrive0) reach devices whatever they
// are called; they never name an archive or an output.
bool InDeviceNamespace(const char* name) {
  return (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
         name[2] == '.' && (name[3] == '\\' || name[3] == '/');
}

bool IsDevice(const char* name) { return IsReservedDeviceName(name) || InDeviceNamespace(name); }

HANDLE ToHandle(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.id); }

namespace fs = std::filesystem;

// Paths are UTF-8 in the rest of the tree.
fs::path PathOf(const std::string& text) {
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

std::string JoinName(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The files to remove should the console ask the process to end (Ctrl+C, Ctrl+Break, closing
// the window, logging off). The handler runs on a thread of its own at any moment, so the table
// is claimed and given back with atomic operations, as in the POSIX host.
constexpr int kCleanupSlots = 64;
constexpr std::size_t kCleanupNameChars = 1024;

struct CleanupSlot {
  std::atomic<int> state{0};         // 0 free, 1 being filled, 2 holds a name to remove
  std::atomic<intptr_t> handle{-1};  // the open file the name belongs to, -1 once closed
  bool temporary = false;            // stays until renamed or removed, even when closed
  wchar_t name[kCleanupNameChars] = {};
};

CleanupSlot cleanupSlots[kCleanupSlots];

BOOL WINAPI RemoveUnfinishedFiles(DWORD /*event*/) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.state.load() != 2) continue;
    // An open file cannot be deleted while the handle that denies it stays open.
    const intptr_t handle = slot.handle.exchange(-1);
    if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
    DeleteFileW(slot.name);
  }
  return FALSE;  // the default handler then ends the process
}

void WatchName(const std::wstring& name, HANDLE handle, bool temporary) {
  if (name.size() >= kCleanupNameChars) return;
  for (CleanupSlot& slot : cleanupSlots) {
    int expected = 0;
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    slot.temporary = temporary;
    slot.handle.store(reinterpret_cast<intptr_t>(handle));
    slot.state.store(2);
    return;
  }
}

void ForgetSlot(CleanupSlot& slot) {
  slot.handle.store(-1);
  slot.state.store(0);
}

void ForgetName(const std::wstring& name) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.state.load() == 2 && name == slot.name) ForgetSlot(slot);
  }
}

// A closed file stays watched only when it is a temporary one.
void FileClosing(HANDLE handle) {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.state.load() != 2) continue;
    intptr_t expected = reinterpret_cast<intptr_t>(handle);
    if (!slot.handle.compare_exchange_strong(expected, -1)) continue;
    if (!slot.temporary) ForgetSlot(slot);
    return;
  }
}

// Writes `text` to `stream` with every line end as CR LF: a LF gets a CR in front unless the
// text (or the end of the text before it, `endedInCr`) already has one there.
bool WriteWithCrLf(std::FILE* stream, const char* text, std::size_t length, bool& endedInCr) {
  bool ok = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '\n') continue;
    const bool hasCr = i > 0 ? text[i - 1] == '\r' : endedInCr;
    if (hasCr) continue;
    ok = std::fwrite(text + start, 1, i - start, stream) == i - start && ok;
    ok = std::fwrite("\r\n", 1, 2, stream) == 2 && ok;
    start = i + 1;
  }
  ok = std::fwrite(text + start, 1, length - start, stream) == length - start && ok;
  if (length > 0) endedInCr = text[length - 1] == '\r';
  return ok;
}

}  // namespace

std::vector<std::string> WideCommandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** values = CommandLineToArgvW(GetCommandLineW(), &count);
  if (values == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(Utf8OfWide(values[i], std::wcslen(values[i])));
  }
  LocalFree(values);
  return arguments;
}

WindowsHost::WindowsHost(Signals signals) {
  if (signals == Signals::LeaveAlone) {
    makesLineEnds = false;
    return;
  }
  // The line ends are made here, once: the C library's text mode would double a CR that the
  // text already has.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(RemoveUnfinishedFiles, TRUE);
}

bool WindowsHost::OpenExistingFile(const char* name, FileHandle& file) {
  file = FileHandle{};
  std::wstring wide;
  // A device opened can act (a serial line changes its signals), so the name is looked at first.
  if (IsDevice(name) || !Wide(name, wide)) return false;
  // Shared with every other reader and writer, as the archive is only read. A directory does
  // not open without backup semantics.
  const HANDLE handle = CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return false;
  }
  file.id = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool WindowsHost::GetFileSize(FileHandle& file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(ToHandle(file), &value) || value.QuadPart < 0) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool WindowsHost::SeekFile(FileHandle& file, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(ToHandle(file), to, nullptr, FILE_BEGIN) != 0;
}

long WindowsHost::ReadFile(FileHandle& file, void* destination, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<uint8_t*>(destination);
  while (done < count) {
    const std::size_t rest = count - done;
    const DWORD ask = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
    DWORD got = 0;
    if (!::ReadFile(ToHandle(file), out + done, ask, &got, nullptr)) return -1;
    if (got == 0) break;
    done += got;
  }
  return static_cast<long>(done);
}

bool WindowsHost::Create(const char* name, FileHandle& file, bool temporary) {
  file = FileHandle{};
  std::wstring wide;
  if (IsDevice(name) || !Wide(name, wide)) return false;
  // CREATE_NEW fails when anything stands under the name, in any case of its letters; with
  // FILE_FLAG_OPEN_REPARSE_POINT a link or junction there counts as standing there and is never
  // followed to create its target. Others may read the file while it is written.
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  WatchName(wide, handle, temporary);
  file.id = reinterpret_cast<intptr_t>(handle);
  file.writable = true;
  return true;
}

bool WindowsHost::CreateNewFile(const char* name, FileHandle& file) {
  return Create(name, file, false);
}

bool WindowsHost::CreateTemporaryFile(const char* name, FileHandle& file) {
  return Create(name, file, true);
}

// The devices Windows names (NUL, CON) are written into by no output here: a name that is a
// device is refused, as every create refuses it.
bool WindowsHost::OpenSpecialForWriting(const char* /*name*/, FileHandle& file) {
  file = FileHandle{};
  return false;
}

bool WindowsHost::WriteFile(FileHandle& file, const void* source, std::size_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t rest = count - done;
    const DWORD ask = rest > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest);
    DWORD put = 0;
    if (!::WriteFile(ToHandle(file), in + done, ask, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

bool WindowsHost::SyncFile(FileHandle& file) { return FlushFileBuffers(ToHandle(file)) != 0; }

// The folder's entries are journalled with the file system's metadata; a folder cannot be
// flushed on its own, and needs not be.
void WindowsHost::SyncFolderOf(const char* /*name*/) {}

// A replaced file's access rules come from its folder, as the new file's do; what there is to
// carry over is the read-only mark, which would make the replacing rename fail anyway.
bool WindowsHost::CopyPermissions(const char* name, FileHandle& /*file*/) {
  std::wstring wide;
  if (IsDevice(name) || !Wide(name, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WindowsHost::CloseFile(FileHandle& file) {
  bool ok = true;
  if (file.id >= 0) {
    FileClosing(ToHandle(file));
    ok = CloseHandle(ToHandle(file)) != 0;
  }
  file = FileHandle{};
  return ok;
}

bool WindowsHost::RemoveFile(const char* name) {
  std::wstring wide;
  if (IsDevice(name) || !Wide(name, wide)) return false;
  const bool removed = DeleteFileW(wide.c_str()) != 0;
  if (removed) ForgetName(wide);
  return removed;
}

bool WindowsHost::RenameFile(const char* from, const char* to, bool replace) {
  std::wstring wideFrom;
  std::wstring wideTo;
  if (IsDevice(from) || IsDevice(to) || !Wide(from, wideFrom) || !Wide(to, wideTo)) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything stands under `to`, in one
  // step; with it a file (or a link, itself and not its target) is replaced, a folder never.
  const bool renamed =
      MoveFileExW(wideFrom.c_str(), wideTo.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
  if (renamed) ForgetName(wideFrom);
  return renamed;
}

bool WindowsHost::NameIsTaken(const char* name) {
  if (IsDevice(name)) return true;  // never to be written
  std::wstring wide;
  if (!Wide(name, wide)) return true;  // no file can be made under it
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Present but not to be looked at (held by another process without sharing): taken.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME;
  }
  // A link or junction is taken, even to a folder, as a symbolic link is on POSIX.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WindowsHost::NameIsDevice(const char* name) { return IsDevice(name); }

bool WindowsHost::IsInCurrentFolder(const char* name) {
  const char* separator = nullptr;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\' || (*c == ':' && c == name + 1)) separator = c;
  }
  if (separator == nullptr) return true;
  std::wstring folder;
  const std::string folderName(name, static_cast<std::size_t>(separator - name) + 1);
  if (!Wide(folderName.c_str(), folder)) return false;
  // The same folder is the one with the same volume and file index, whatever its names.
  const auto identify = [](const wchar_t* path, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle =
        CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION there;
  BY_HANDLE_FILE_INFORMATION here;
  return identify(folder.c_str(), there) && identify(L".", here) &&
         there.dwVolumeSerialNumber == here.dwVolumeSerialNumber &&
         there.nFileIndexHigh == here.nFileIndexHigh && there.nFileIndexLow == here.nFileIndexLow;
}

// Windows has no inode that the standard library shows: the canonical path stands for it, with
// device 0.
bool WindowsHost::LookAtPath(const char* path, PathInfo& info) {
  info = PathInfo{};
  std::error_code error;
  const fs::file_status own = fs::symlink_status(PathOf(path), error);
  if (error || own.type() == fs::file_type::not_found) {
    info.error = error ? error.value() : ERROR_FILE_NOT_FOUND;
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
  std::string text = TextOf(canonical);  // "a/b/." and "a/b" are one folder
  while (text.size() > 1 && (text.back() == '/' || text.back() == '.')) text.pop_back();
  info.inode = std::hash<std::string>{}(text);
  if (info.kind == PathKind::File) {
    const auto size = fs::file_size(PathOf(path), error);
    if (!error) info.size = static_cast<uint64_t>(size);
  }
  return true;
}

std::string WindowsHost::CanonicalPath(const char* path) {
  std::error_code code;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(PathOf(path), code), code);
  if (code) return {};
  std::string text = TextOf(canonical);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string WindowsHost::ErrorText(int error) { return std::system_category().message(error); }

bool WindowsHost::Hold(const std::string& path, FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  std::wstring wide;
  if (IsDevice(path.c_str()) || !Wide(path.c_str(), wide)) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    error = ERROR_DIRECTORY;
    return false;
  }
  const std::lock_guard<std::mutex> lock(foldersLock);
  std::size_t slot = 0;
  while (slot < folders.size() && folders[slot].handle != nullptr) ++slot;
  if (slot == folders.size()) folders.emplace_back();
  folders[slot].path = path;
  folders[slot].handle = handle;
  folder.id = static_cast<intptr_t>(slot);
  return true;
}

std::string WindowsHost::PathIn(const FolderHandle& folder, const char* name) {
  const std::lock_guard<std::mutex> lock(foldersLock);
  const std::size_t slot = static_cast<std::size_t>(folder.id);
  if (folder.id < 0 || slot >= folders.size() || folders[slot].handle == nullptr) return {};
  return JoinName(folders[slot].path, name);
}

bool WindowsHost::OpenFolder(const char* path, FolderHandle& folder, int& error) {
  return Hold(path[0] == '\0' ? std::string(".") : std::string(path), folder, error);
}

bool WindowsHost::OpenFolderIn(FolderHandle& parent, const char* name, bool followLink,
                               FolderHandle& folder, int& error) {
  folder = FolderHandle{};
  const std::string path = PathIn(parent, name);
  std::wstring wide;
  if (path.empty() || !Wide(path.c_str(), wide)) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  if (!followLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = ERROR_CANT_ACCESS_FILE;  // a link or junction is never gone through
    return false;
  }
  return Hold(path, folder, error);
}

bool WindowsHost::MakeFolderIn(FolderHandle& parent, const char* name, int& error) {
  const std::string path = PathIn(parent, name);
  std::wstring wide;
  if (path.empty() || IsDevice(path.c_str()) || !Wide(path.c_str(), wide)) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  if (CreateDirectoryW(wide.c_str(), nullptr) != 0) return true;
  error = static_cast<int>(GetLastError());
  return false;
}

bool WindowsHost::ListFolder(FolderHandle& folder, std::vector<std::string>& names, int& error) {
  names.clear();
  const std::string path = PathIn(folder, "");
  std::error_code code;
  for (fs::directory_iterator it(PathOf(path), code), end; !code && it != end; it.increment(code)) {
    names.push_back(TextOf(it->path().filename()));
  }
  error = code.value();
  return !code;
}

bool WindowsHost::LookInFolder(FolderHandle& folder, const char* name, PathInfo& info) {
  return LookAtPath(PathIn(folder, name).c_str(), info);
}

bool WindowsHost::OpenFileInFolder(FolderHandle& folder, const char* name, FileHandle& file) {
  return OpenExistingFile(PathIn(folder, name).c_str(), file);
}

bool WindowsHost::CreateFileInFolder(FolderHandle& folder, const char* name, FileHandle& file) {
  return Create(PathIn(folder, name).c_str(), file, false);
}

bool WindowsHost::NameIsTakenInFolder(FolderHandle& folder, const char* name) {
  return NameIsTaken(PathIn(folder, name).c_str());
}

bool WindowsHost::RemoveFileInFolder(FolderHandle& folder, const char* name) {
  return RemoveFile(PathIn(folder, name).c_str());
}

bool WindowsHost::ReplaceFileInFolder(FolderHandle& folder, const char* from, const char* to) {
  return RenameFile(PathIn(folder, from).c_str(), PathIn(folder, to).c_str(), true);
}

void WindowsHost::CloseFolder(FolderHandle& folder) {
  if (folder.id >= 0) {
    const std::lock_guard<std::mutex> lock(foldersLock);
    const std::size_t slot = static_cast<std::size_t>(folder.id);
    if (slot < folders.size() && folders[slot].handle != nullptr) {
      CloseHandle(folders[slot].handle);
      folders[slot] = HeldFolder{};
    }
  }
  folder = FolderHandle{};
}

double WindowsHost::MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WindowsHost::ErrorsGoToTerminal() { return _isatty(_fileno(stderr)) != 0; }

int WindowsHost::TerminalColumns() { return 80; }

bool WindowsHost::OutputGoesToTerminal() { return _isatty(_fileno(stdout)) != 0; }

StandardInputResult WindowsHost::ReadStandardInput(std::vector<uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  _setmode(_fileno(stdin), _O_BINARY);
  uint8_t block[16384];
  while (bytes.size() <= limit) {
    const std::size_t room = limit + 1 - bytes.size();
    const int got = _read(_fileno(stdin), block,
                          static_cast<unsigned>(room < sizeof block ? room : sizeof block));
    if (got == 0) return StandardInputResult::Read;
    if (got < 0) return StandardInputResult::CantRead;
    bytes.insert(bytes.end(), block, block + got);
  }
  return StandardInputResult::TooLarge;
}

std::string WindowsHost::TemporaryFolder() {
  wchar_t wide[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, wide);
  if (length == 0 || length > MAX_PATH) return std::string();
  std::string path = Utf8OfWide(wide, length);
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

unsigned WindowsHost::ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1U;
}

void* WindowsHost::AllocateBlock(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void WindowsHost::ReleaseBlock(void* block) { std::free(block); }

void WindowsHost::WriteConsole(const char* text, std::size_t length) {
  const bool written = makesLineEnds ? WriteWithCrLf(stdout, text, length, consoleEndedInCr)
                                     : std::fwrite(text, 1, length, stdout) == length;
  if (!written) consoleFailed = true;
}

void WindowsHost::WriteErrors(const char* text, std::size_t length) {
  std::fflush(stdout);  // keeps the two streams in order
  if (makesLineEnds) {
    WriteWithCrLf(stderr, text, length, errorsEndedInCr);
  } else {
    std::fwrite(text, 1, length, stderr);
  }
  std::fflush(stderr);
}

void WindowsHost::FlushConsole() {
  if (std::fflush(stdout) != 0) consoleFailed = true;
}

bool WindowsHost::ConsoleFailed() {
  FlushConsole();
  return consoleFailed || std::ferror(stdout) != 0;
}

void HoldOwnConsoleWindow(const SystemArguments& arguments) {
  if (arguments.Count() > 1) return;
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
  static const char kPrompt[] = "\r\nPress a key to close this window.";
  DWORD written = 0;
  WriteConsoleA(output, kPrompt, sizeof kPrompt - 1, &written, nullptr);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
}

}  // namespace morvex
