// host.h: the one door to the machine: files, folders, heap, console, clock and terminal. Each
// host is one file of its own (posix_host.cc, windows_host.cc, memory_host.cc); nothing else in
// the tree touches the machine, so a test, a fuzz target or the browser can serve files and
// folders from memory and make the heap, a write or a folder refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvex {

// An open file, as the host that opened it knows it: a descriptor, an index into the files held
// in memory, or a system handle. `id` is negative while nothing is open.
struct FileHandle {
  intptr_t id = -1;
  uint64_t position = 0;  // for hosts that keep the read position themselves
  bool writable = false;
};

[[nodiscard]] inline bool IsOpen(const FileHandle& file) { return file.id >= 0; }

// A folder held open, so that the names below it are reached from the folder itself, whatever
// becomes of the path that led there. `id` is negative while nothing is held.
struct FolderHandle {
  intptr_t id = -1;
};

[[nodiscard]] inline bool IsOpen(const FolderHandle& folder) { return folder.id >= 0; }

enum class PathKind : uint8_t {
  Missing,    // nothing there, or a link that leads nowhere
  File,       // an ordinary file
  Directory,  // a folder
  Special,    // a device, a pipe, a socket: never opened for reading
};

// What a name is, as LookAtPath and LookInFolder tell it.
struct PathInfo {
  PathKind kind = PathKind::Missing;
  bool isLink = false;  // the name itself is a symbolic link (kind says what it leads to)
  uint64_t device = 0;  // with the inode: what makes two names the same file or folder
  uint64_t inode = 0;
  uint64_t size = 0;  // ordinary files only
  int error = 0;      // the system's error number when the name could not be looked at
};

enum class StandardInputResult : int {
  Read = 0,  // every byte up to the end of the input is in `bytes`
  TooLarge,  // more than the limit came: `bytes` holds the limit and one byte more
  CantRead,  // a read failed
};

// What a folder holds under a name, the case of its ASCII letters aside.
enum class CaseMatch : uint8_t {
  None,     // no other name, or the name itself stands there (the exact name always wins)
  One,      // exactly one other name
  Several,  // two or more, and not the name itself: none of them is chosen
};

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // Opens an existing ordinary file for reading only. A directory, a device or a pipe does not
  // open. Returns true on success.
  [[nodiscard]] virtual bool OpenExistingFile(const char* name, FileHandle& file) = 0;

  // Size in bytes of an open file. Returns false when it cannot be determined.
  [[nodiscard]] virtual bool GetFileSize(FileHandle& file, uint64_t& size) = 0;

  // Reads up to `count` bytes at the file's position. Returns the number read (less at the end
  // of the file), or -1 on an error.
  [[nodiscard]] virtual long ReadFile(FileHandle& file, void* destination, std::size_t count) = 0;

  // Moves the read position of a file open for reading to `offset` bytes from its start (at or
  // past its end: the next read gives 0 bytes). Returns true on success; false on a host or a
  // file that cannot seek, whose reader then reads on instead.
  [[nodiscard]] virtual bool SeekFile(FileHandle& /*file*/, uint64_t /*offset*/) { return false; }

  // Creates a new file for writing. Never empties, replaces or follows what already stands under
  // that name (a file, a link, a directory): the create then fails. Returns true on success.
  [[nodiscard]] virtual bool CreateNewFile(const char* name, FileHandle& file) = 0;

  // Creates a new file, as CreateNewFile does, that is only a step on the way to another name:
  // should the run be interrupted, it is removed even after it was closed, until it is renamed
  // or removed. (A file made by CreateNewFile is removed on an interrupt only while open.)
  [[nodiscard]] virtual bool CreateTemporaryFile(const char* name, FileHandle& file) = 0;

  // Opens an existing character device or named pipe (`name` may be a link to one) to write
  // into it: nothing is created, emptied, replaced or ever removed. An ordinary file, a folder,
  // a block device or a socket does not open. Returns true on success.
  [[nodiscard]] virtual bool OpenSpecialForWriting(const char* name, FileHandle& file) = 0;

  // Writes `count` bytes. Returns true only when every byte was written.
  [[nodiscard]] virtual bool WriteFile(FileHandle& file, const void* source, std::size_t count) = 0;

  // Pushes what was written to the file down to the disk. Returns true on success.
  [[nodiscard]] virtual bool SyncFile(FileHandle& file) = 0;

  // Pushes the folder that holds `name` (a rename or a create in it) down to the disk, as far as
  // the file system can: one that cannot sync a folder, or fails to, has the files in place all
  // the same, so there is no result to act on.
  virtual void SyncFolderOf(const char* name) = 0;

  // Gives the open file the permission bits of the file `name`, which it is about to replace.
  // Returns true on success, false when `name` has none to give.
  [[nodiscard]] virtual bool CopyPermissions(const char* name, FileHandle& file) = 0;

  // Closes the file if it is open; the handle is closed afterwards. Returns false when the close
  // reported an error (for a written file: its data may not have reached the disk).
  virtual bool CloseFile(FileHandle& file) = 0;

  // Removes a file that this run created. Returns true on success.
  virtual bool RemoveFile(const char* name) = 0;

  // Gives the file `from` the name `to` in one step. With `replace` a file of that name is
  // replaced; without it the rename fails when anything stands under `to`, however late it
  // came, also on a file system that has no rename of that kind. Returns true on success; on
  // failure both names stay as they were.
  [[nodiscard]] virtual bool RenameFile(const char* from, const char* to, bool replace) = 0;

  // True when a name is taken by anything but a directory: an ordinary file, or a symbolic link
  // (even a dangling one), which is never written through.
  [[nodiscard]] virtual bool NameIsTaken(const char* name) = 0;

  // True when opening or creating `name` would reach a device rather than a file, by the name
  // alone (on Windows: CON, NUL, COM1, ... with any extension; see device_names.h). Output names
  // steer clear of such names. No name is a device on a host that does not say otherwise.
  [[nodiscard]] virtual bool NameIsDevice(const char* /*name*/) { return false; }

  // Looks in the folder of `name` (the part before its last '/') for the names that equal its
  // last part but for the case of ASCII letters, as the file systems of the Spectrum's PC tools
  // find names. Returns One with that name in `found` (the folder part as given, the same
  // length), else None or Several. A host whose file system finds names so itself, or that has
  // no folders to look in, finds None.
  [[nodiscard]] virtual CaseMatch FindNameIgnoringCase(const char* /*name*/, char* /*found*/) {
    return CaseMatch::None;
  }

  // True when the folder that holds `name` is the current folder itself (the same folder, not
  // merely one of the same name).
  [[nodiscard]] virtual bool IsInCurrentFolder(const char* name) = 0;

  // Looks at `path` without opening it. A symbolic link is followed to what it names, and
  // `isLink` says that it was one; a link that leads nowhere gives Missing with isLink set.
  // Returns true when the path could be looked at (Missing is then a dangling link), else false
  // with `info.error` set.
  [[nodiscard]] virtual bool LookAtPath(const char* path, PathInfo& info) = 0;

  // The absolute form of `path` with every link resolved, for as much of it as exists; the rest
  // is appended as it is. Empty when not even the current folder can be resolved.
  [[nodiscard]] virtual std::string CanonicalPath(const char* path) = 0;

  // The separator of a path's parts as this host's users write them ('/'; '\\' on Windows),
  // with which paths are shown to them. Every host also takes '/' in the paths it is given.
  [[nodiscard]] virtual char PathSeparator() const { return '/'; }

  // The text of an error number this host gave ("Permission denied").
  [[nodiscard]] virtual std::string ErrorText(int error) = 0;

  // Holds the folder `path` open; links in `path` are the user's and are followed. Returns true,
  // or false with `error` set (ENOTDIR when it is no folder).
  [[nodiscard]] virtual bool OpenFolder(const char* path, FolderHandle& folder, int& error) = 0;

  // Holds the folder `name` (one name, no '/') of the held folder `parent` open. Without
  // `followLink` a name that is a link is refused (ELOOP or ENOTDIR), whatever it leads to.
  // Returns true, or false with `error` set.
  [[nodiscard]] virtual bool OpenFolderIn(FolderHandle& parent, const char* name, bool followLink,
                                          FolderHandle& folder, int& error) = 0;

  // Makes the folder `name` in the held folder `parent`. Returns true, or false with `error` set
  // (EEXIST when anything stands under the name, a link included).
  [[nodiscard]] virtual bool MakeFolderIn(FolderHandle& parent, const char* name, int& error) = 0;

  // The names in a held folder, without "." and "..", in the order the system gives them.
  // Returns false with `error` set when it cannot be read (the names read until then are kept).
  [[nodiscard]] virtual bool ListFolder(FolderHandle& folder, std::vector<std::string>& names,
                                        int& error) = 0;

  // LookAtPath for the name `name` of a held folder.
  [[nodiscard]] virtual bool LookInFolder(FolderHandle& folder, const char* name,
                                          PathInfo& info) = 0;

  // OpenExistingFile for the name `name` of a held folder (a link to an ordinary file opens).
  [[nodiscard]] virtual bool OpenFileInFolder(FolderHandle& folder, const char* name,
                                              FileHandle& file) = 0;

  // CreateNewFile for the name `name` of a held folder: never over anything, never through a
  // link. Removed on an interrupt while open, as CreateNewFile's files are.
  [[nodiscard]] virtual bool CreateFileInFolder(FolderHandle& folder, const char* name,
                                                FileHandle& file) = 0;

  // Gives the file `from` of a held folder the name `to` in one step, replacing what stands
  // under `to`: a file, or a link itself (never what it leads to); a folder is not replaced.
  // Returns true on success; on failure both names stay as they were.
  [[nodiscard]] virtual bool ReplaceFileInFolder(FolderHandle& folder, const char* from,
                                                 const char* to) = 0;

  // NameIsTaken and RemoveFile for the name `name` of a held folder.
  [[nodiscard]] virtual bool NameIsTakenInFolder(FolderHandle& folder, const char* name) = 0;
  virtual bool RemoveFileInFolder(FolderHandle& folder, const char* name) = 0;

  // Lets go of a held folder; the handle is closed afterwards.
  virtual void CloseFolder(FolderHandle& folder) = 0;

  // Seconds on a clock that never goes back, from an arbitrary start.
  [[nodiscard]] virtual double MonotonicSeconds() = 0;

  // True when standard error is a terminal (a progress bar is drawn only there), and how many
  // columns it has (80 when that cannot be told).
  [[nodiscard]] virtual bool ErrorsGoToTerminal() = 0;
  [[nodiscard]] virtual int TerminalColumns() = 0;

  // True when standard output is a terminal (a picture is drawn there only then).
  [[nodiscard]] virtual bool OutputGoesToTerminal() = 0;

  // Reads standard input to its end into `bytes` (replacing what it held), reading no more than
  // `limit` + 1 bytes, in binary. Returns a StandardInputResult.
  [[nodiscard]] virtual StandardInputResult ReadStandardInput(std::vector<uint8_t>& bytes,
                                                              std::size_t limit) = 0;

  // Processors this process may run on; at least 1.
  [[nodiscard]] virtual unsigned ProcessorCount() = 0;

  // The folder for this user's temporary files, with no separator at its end; empty on a host
  // that has none (nothing is then put aside in a temporary file).
  [[nodiscard]] virtual std::string TemporaryFolder() { return std::string(); }

  // Heap blocks. AllocateBlock returns nullptr when the heap refuses; ReleaseBlock takes nullptr.
  [[nodiscard]] virtual void* AllocateBlock(std::size_t bytes) = 0;
  virtual void ReleaseBlock(void* block) = 0;

  // Console text, already formatted: standard output, and standard error for the reports of the
  // tools that keep them apart. FlushConsole pushes standard output out.
  virtual void WriteConsole(const char* text, std::size_t length) = 0;
  virtual void WriteErrors(const char* text, std::size_t length) = 0;
  virtual void FlushConsole() = 0;

  // True once standard output failed to take text (a full disk, a closed pipe): the report
  // was lost. Flushes standard output first.
  [[nodiscard]] virtual bool ConsoleFailed() = 0;
};

}  // namespace morvex
