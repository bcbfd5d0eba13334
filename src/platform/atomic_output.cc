// atomic_output.cc: temporary files, their commit under the final names, and the way back.
#include "platform/atomic_output.h"

namespace morvex {
namespace {

constexpr int kTemporaryTries = 100;
constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

// Marks the file at `index` (kNoFile: none of the set's own) and `name` (empty: that file's
// final name) as what a failure concerns, takes the set back and returns `result`.
OutputResult Fail(Host& host, AtomicOutput& output, std::size_t index, OutputResult result,
                  const std::string& name = {}) {
  output.failedFile = index == kNoFile ? -1 : static_cast<long>(index);
  output.failedName = !name.empty() || index == kNoFile ? name : output.files[index].finalName;
  AbandonOutput(host, output);
  return result;
}

// Moves the file `name` out of the way of a replacing commit, to a held name beside it that
// nothing stands under. Returns false when it cannot be moved.
bool MoveAside(Host& host, AtomicOutput& output, const std::string& name) {
  const std::string base = name + ".old";
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    const std::string held = attempt == 0 ? base : base + std::to_string(attempt);
    if (NameIsTaken(host, held.c_str())) continue;
    if (!RenameFile(host, name.c_str(), held.c_str(), false)) return false;
    output.movedAside.push_back(MovedAside{name, held});
    return true;
  }
  return false;
}

}  // namespace

OutputResult BeginOutputFile(Host& host, AtomicOutput& output, const std::string& finalName) {
  // Tracked before it exists: once the temporary file is there, nothing may fail to record it.
  output.files.emplace_back();
  OutputFile& file = output.files.back();
  file.finalName = finalName;
  const std::string base = finalName + output.temporarySuffix;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string name = attempt == 0 ? base : base + std::to_string(attempt);
    if (CreateTemporaryFile(host, name.c_str(), file.handle)) {
      file.temporaryName = std::move(name);
      file.created = true;
      return OutputResult::Written;
    }
    // Only a name in the way is cured by the next one; a folder that refuses files, a name too
    // long, a full disk fail the same way for every name.
    if (!NameIsTaken(host, name.c_str())) break;
  }
  return Fail(host, output, output.files.size() - 1, OutputResult::CantCreate);
}

OutputResult WriteOutput(Host& host, AtomicOutput& output, const void* bytes, std::size_t count) {
  OutputFile& file = output.files.back();
  if (WriteFile(host, file.handle, bytes, count)) return OutputResult::Written;
  return Fail(host, output, output.files.size() - 1, OutputResult::CantWrite);
}

OutputResult FinishOutputFile(Host& host, AtomicOutput& output) {
  OutputFile& file = output.files.back();
  if (output.replace && NameIsTaken(host, file.finalName.c_str())) {
    // Best effort: a replaced file's permission bits are kept where the host can copy them.
    static_cast<void>(CopyPermissions(host, file.finalName.c_str(), file.handle));
  }
  // The data reach the disk before the rename makes them the file: a crash never leaves an
  // empty or partial file under the final name. A close that reports an error may mean the
  // same trouble.
  const bool synced = SyncFile(host, file.handle);
  if (!CloseFile(host, file.handle) || !synced) {
    return Fail(host, output, output.files.size() - 1, OutputResult::CantWrite);
  }
  file.written = true;
  return OutputResult::Written;
}

OutputResult AddOutputFile(Host& host, AtomicOutput& output, const std::string& finalName,
                           const std::vector<uint8_t>& bytes) {
  OutputResult result = BeginOutputFile(host, output, finalName);
  if (result == OutputResult::Written) {
    result = WriteOutput(host, output, bytes.data(), bytes.size());
  }
  if (result == OutputResult::Written) result = FinishOutputFile(host, output);
  return result;
}

OutputResult CommitOutput(Host& host, AtomicOutput& output) {
  // Looked at again: a file may have appeared under a name while the set was written. Found
  // here, it costs no rename to take back.
  if (!output.replace) {
    for (std::size_t i = 0; i < output.files.size(); ++i) {
      if (NameIsTaken(host, output.files[i].finalName.c_str())) {
        return Fail(host, output, i, OutputResult::NameTaken);
      }
    }
  } else {
    // Every file in the way goes aside before the first new file takes a final name, so that a
    // rename failing half way (a folder in the way, a file another user owns) can be undone.
    std::vector<const std::string*> inTheWay;
    for (const OutputFile& file : output.files) inTheWay.push_back(&file.finalName);
    for (const std::string& name : output.alsoReplace) inTheWay.push_back(&name);
    for (std::size_t i = 0; i < inTheWay.size(); ++i) {
      if (!NameIsTaken(host, inTheWay[i]->c_str())) continue;
      if (!MoveAside(host, output, *inTheWay[i])) {
        return Fail(host, output, i < output.files.size() ? i : kNoFile, OutputResult::CantRename,
                    *inTheWay[i]);
      }
    }
  }
  for (std::size_t i = 0; i < output.files.size(); ++i) {
    OutputFile& file = output.files[i];
    if (!file.written) return Fail(host, output, i, OutputResult::CantWrite);
    // Never replacing here: with `replace`, what stood in the way was moved aside, and what
    // stands there now appeared meanwhile.
    if (!RenameFile(host, file.temporaryName.c_str(), file.finalName.c_str(), false)) {
      return Fail(host, output, i, OutputResult::CantRename);
    }
    file.created = false;
    file.placed = true;
  }
  output.committed = true;
  if (!output.files.empty()) {
    // The renames reach the disk too; a folder the host cannot sync is no failure of the set.
    SyncFolderOf(host, output.files.front().finalName.c_str());
  }
  for (const MovedAside& moved : output.movedAside) {
    if (!RemoveFile(host, moved.heldName.c_str())) output.notRemoved.push_back(moved.heldName);
  }
  output.movedAside.clear();
  return OutputResult::Written;
}

void AbandonOutput(Host& host, AtomicOutput& output) {
  if (output.committed) return;
  for (OutputFile& file : output.files) {
    if (IsOpen(file.handle)) CloseFile(host, file.handle);
    if (file.placed) {
      // This run's own file: the name held nothing when it was renamed there.
      RemoveFile(host, file.finalName.c_str());
      file.placed = false;
    } else if (file.created) {
      RemoveFile(host, file.temporaryName.c_str());
      file.created = false;
    }
    file.written = false;
  }
  // The old files go back where they stood, now that the new ones are gone from there.
  for (const MovedAside& moved : output.movedAside) {
    static_cast<void>(RenameFile(host, moved.heldName.c_str(), moved.name.c_str(), false));
  }
  output.movedAside.clear();
}

}  // namespace morvex
