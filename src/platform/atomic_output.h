// atomic_output.h: output files that appear whole or not at all, one file or a set of them
// (the volumes of one archive). Each file is written in full under a new temporary name beside
// its final name and closed; only when every file of the set is complete are the final names
// given, by renames that never replace what stands there unless replacing was asked for. Any
// failure takes back every file of the set that this run made, temporary or final, so nothing
// new is left behind. When replacing, the files in the way are first moved aside, and are put
// back if the set cannot be placed whole: an old set is never lost for a new one that failed.
// Data are synced before the renames and the folder after them; a replacing file keeps the
// permission bits of the file it replaces. One file replacing one is renamed over it in one
// step. A set that replaces files is committed under a journal, FIRST.journal beside the set's
// first final name, written and synced before the first old file moves aside and removed once
// the old files are gone: a run killed in between (SIGKILL included) leaves the old files under
// their held names (NAME.old, NAME.old1, ...) and the journal, and the next commit to that first
// name, or the next read of it (RecoverInterruptedCommit), finishes the commit when every new
// file reached its name and otherwise puts the old set back. Built on the host's free functions;
// what a program says about a failure, and which names it refuses to write over, are left to the
// program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace morvex {

enum class OutputResult : int {
  Written = 0,  // the step succeeded (for CommitOutput: every file is under its final name)
  CantCreate,   // no temporary name beside the final one could be created
  CantWrite,    // a write or the close failed: a full disk, a file size limit
  NameTaken,    // something stands under a final name and replacing was not asked for
  CantRename,   // the rename to the final name failed
};

// One file of a set, from its temporary name to its final one.
struct OutputFile {
  std::string finalName;
  std::string temporaryName;  // once created; kept after a failure, for the message
  FileHandle handle;          // open while the file is being written
  bool created = false;       // the temporary file exists and is this run's
  bool written = false;       // complete and closed under temporaryName
  bool placed = false;        // renamed to finalName by this run
};

// A file that stood in the way of a replacing commit, moved aside until the set is in place.
struct MovedAside {
  std::string name;      // where it stood, and goes back to should the commit fail
  std::string heldName;  // where it waits meanwhile
};

// A set of files written together. Set `temporarySuffix` and `replace` before the first file.
struct AtomicOutput {
  // Temporary names are FINAL + suffix, or FINAL + suffix + 1 to 99 while those are taken.
  const char* temporarySuffix = ".tmp";
  bool replace = false;  // a final name may replace a file that stands there
  std::vector<OutputFile> files;
  // With `replace`: further names whose files the commit removes, with the same care as those it
  // replaces (the volumes of an old set that the new one no longer has).
  std::vector<std::string> alsoReplace;
  long failedFile = -1;                // after a failure: the index of the file it concerns
  std::string failedName;              // after a failure of CommitOutput: the name it concerns
  bool committed = false;              // every file is under its final name; nothing is taken back
  std::vector<MovedAside> movedAside;  // during a replacing commit
  std::string journalName;             // while a replacing commit of a set is under way
  // After a commit: old files that were replaced but could not be removed (still under their
  // held names), for the program to name in a warning.
  std::vector<std::string> notRemoved;
};

// Starts the next file of the set: creates its temporary file, never over anything that exists,
// as a temporary file of the host (which an interrupt removes until it is renamed).
// Returns Written, or CantCreate (after which the whole set has been taken back).
[[nodiscard]] OutputResult BeginOutputFile(Host& host, AtomicOutput& output,
                                           const std::string& finalName);

// Appends `count` bytes to the file begun last. Returns Written, or CantWrite (the whole set
// taken back).
[[nodiscard]] OutputResult WriteOutput(Host& host, AtomicOutput& output, const void* bytes,
                                       std::size_t count);

// Completes the file begun last: syncs and closes it (with `replace`, after giving it the
// permission bits of the file it will replace). Returns Written, or CantWrite when the sync or
// the close reported an error (the whole set taken back).
[[nodiscard]] OutputResult FinishOutputFile(Host& host, AtomicOutput& output);

// Begins, writes and finishes one file holding `bytes`. Returns the first failing step's result.
[[nodiscard]] OutputResult AddOutputFile(Host& host, AtomicOutput& output,
                                         const std::string& finalName,
                                         const std::vector<uint8_t>& bytes);

// Gives every file its final name, in the order they were begun, and syncs the folder. Without
// `replace`, every final name is looked at before the first rename, and a rename never replaces
// what appeared under the name even later. With `replace`, every file in the way (and those of
// `alsoReplace`) is moved aside first; only once the whole set is in place are they removed.
// Returns Written; else NameTaken or CantRename, with `failedFile` (-1 for a name of
// `alsoReplace`) and `failedName` saying where, and the whole set taken back (the files already
// renamed included, and every file moved aside put back).
[[nodiscard]] OutputResult CommitOutput(Host& host, AtomicOutput& output);

// The journal of a replacing commit whose first final name is `firstFinalName`.
[[nodiscard]] std::string JournalName(const std::string& firstFinalName);

// Where a run was killed in the middle of a replacing commit whose first final name is
// `firstFinalName` (its journal stands beside it), finishes the commit when every new file had
// reached its name, else puts every old file back and removes the new ones; then removes the
// journal. Returns true when there was such a commit (also when what the journal says could not
// all be done), false when there is no journal.
bool RecoverInterruptedCommit(Host& host, const std::string& firstFinalName);

// Takes back every file of an uncommitted set: closes what is open, removes each temporary file
// and each final file this run put in place. Does nothing after CommitOutput succeeded; may be
// called again. The failing steps above call it themselves.
void AbandonOutput(Host& host, AtomicOutput& output);

}  // namespace morvex
