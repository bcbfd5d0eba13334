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

// A free held name beside `name` for it to wait under: NAME.old, else NAME.old1 to .old99,
// none of them among `chosen`. Empty when every one is taken.
std::string HeldName(Host& host, const std::string& name, const std::vector<MovedAside>& chosen) {
  const std::string base = name + ".old";
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string held = attempt == 0 ? base : base + std::to_string(attempt);
    bool planned = false;
    for (const MovedAside& other : chosen) planned = planned || other.heldName == held;
    if (!planned && !NameIsTaken(host, held.c_str())) return held;
  }
  return {};
}

// The journal, as written and read: "morvex-journal 1", then for each old file "A", its name
// and its held name, for each new file "N", its temporary and its final name, then "E"; every
// field ends in a zero byte, so that a name may hold any other byte.
constexpr char kJournalHead[] = "morvex-journal 1";

void AddField(std::vector<uint8_t>& bytes, const std::string& field) {
  bytes.insert(bytes.end(), field.begin(), field.end());
  bytes.push_back(0);
}

std::vector<uint8_t> JournalBytes(const AtomicOutput& output,
                                  const std::vector<MovedAside>& asides) {
  std::vector<uint8_t> bytes;
  AddField(bytes, kJournalHead);
  for (const MovedAside& aside : asides) {
    AddField(bytes, "A");
    AddField(bytes, aside.name);
    AddField(bytes, aside.heldName);
  }
  for (const OutputFile& file : output.files) {
    AddField(bytes, "N");
    AddField(bytes, file.temporaryName);
    AddField(bytes, file.finalName);
  }
  AddField(bytes, "E");
  return bytes;
}

struct Journal {
  std::vector<MovedAside> asides;
  std::vector<std::pair<std::string, std::string>> files;  // temporary, final
};

bool ParseJournal(const std::vector<uint8_t>& bytes, Journal& journal) {
  std::vector<std::string> fields;
  std::string field;
  for (const uint8_t byte : bytes) {
    if (byte == 0) {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field.push_back(static_cast<char>(byte));
    }
  }
  if (!field.empty() || fields.size() < 2 || fields[0] != kJournalHead || fields.back() != "E") {
    return false;
  }
  fields.pop_back();
  for (std::size_t i = 1; i < fields.size(); i += 3) {
    if (i + 2 >= fields.size()) return false;
    if (fields[i] == "A") {
      journal.asides.push_back(MovedAside{fields[i + 1], fields[i + 2]});
    } else if (fields[i] == "N") {
      journal.files.emplace_back(fields[i + 1], fields[i + 2]);
    } else {
      return false;
    }
  }
  return true;
}

// Writes the journal whole and makes it durable before anything it speaks of is moved.
bool WriteJournal(Host& host, const std::string& name, const std::vector<uint8_t>& bytes) {
  FileHandle file;
  if (!CreateNewFile(host, name.c_str(), file)) return false;
  const bool written = WriteFile(host, file, bytes.data(), bytes.size()) && SyncFile(host, file);
  if (!CloseFile(host, file) || !written) {
    RemoveFile(host, name.c_str());
    return false;
  }
  static_cast<void>(SyncFolderOf(host, name.c_str()));
  return true;
}

void RemoveJournal(Host& host, AtomicOutput& output) {
  if (output.journalName.empty()) return;
  RemoveFile(host, output.journalName.c_str());
  static_cast<void>(SyncFolderOf(host, output.journalName.c_str()));
  output.journalName.clear();
}

}  // namespace

std::string JournalName(const std::string& firstFinalName) { return firstFinalName + ".journal"; }

bool RecoverInterruptedCommit(Host& host, const std::string& firstFinalName) {
  const std::string name = JournalName(firstFinalName);
  if (!NameIsTaken(host, name.c_str())) return false;
  FileHandle file;
  if (!OpenExistingFile(host, name.c_str(), file)) return true;
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  bool read = GetFileSize(host, file, size) && size < (uint64_t{1} << 24);
  if (read) {
    bytes.resize(static_cast<std::size_t>(size));
    read = ReadFile(host, file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  }
  CloseFile(host, file);
  Journal journal;
  if (!read) return true;  // left for a run that can read it
  if (!ParseJournal(bytes, journal)) {
    // Cut short: the run ended while writing it, before anything it speaks of was moved.
    RemoveFile(host, name.c_str());
    return true;
  }
  // Finished when every new file reached its final name, each old one there having moved
  // aside (a name still holding its old file, its new one removed by an interrupt, is not).
  bool placed = true;
  for (const auto& [temporary, final] : journal.files) {
    placed = placed && !NameIsTaken(host, temporary.c_str()) && NameIsTaken(host, final.c_str());
    for (const MovedAside& aside : journal.asides) {
      if (aside.name == final) placed = placed && NameIsTaken(host, aside.heldName.c_str());
    }
  }
  for (const MovedAside& aside : journal.asides) {
    bool ofTheSet = false;  // an old file no new one replaces (a volume the new set lacks)
    for (const auto& entry : journal.files) ofTheSet = ofTheSet || entry.second == aside.name;
    if (!ofTheSet) placed = placed && NameIsTaken(host, aside.heldName.c_str());
  }
  if (placed) {
    for (const MovedAside& aside : journal.asides) RemoveFile(host, aside.heldName.c_str());
  } else {
    // A new file not yet renamed is removed under its temporary name. One that was renamed
    // stands under its final name, which then held nothing: its old file, if it had one, had
    // moved aside first (a final name whose old file is still there holds that old file).
    for (const auto& [temporary, final] : journal.files) {
      if (RemoveFile(host, temporary.c_str())) continue;
      bool holdsNew = true;
      for (const MovedAside& aside : journal.asides) {
        if (aside.name == final) holdsNew = NameIsTaken(host, aside.heldName.c_str());
      }
      if (holdsNew) RemoveFile(host, final.c_str());
    }
    for (const MovedAside& aside : journal.asides) {
      static_cast<void>(RenameFile(host, aside.heldName.c_str(), aside.name.c_str(), false));
    }
  }
  static_cast<void>(SyncFolderOf(host, name.c_str()));
  RemoveFile(host, name.c_str());
  static_cast<void>(SyncFolderOf(host, name.c_str()));
  return true;
}

OutputResult BeginOutputFile(Host& host, AtomicOutput& output, const std::string& finalName) {
  // What a killed run left under these names is dealt with first.
  if (output.files.empty()) static_cast<void>(RecoverInterruptedCommit(host, finalName));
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
    std::vector<const std::string*> inTheWay;
    for (const OutputFile& file : output.files) {
      if (NameIsTaken(host, file.finalName.c_str())) inTheWay.push_back(&file.finalName);
    }
    for (const std::string& name : output.alsoReplace) {
      if (NameIsTaken(host, name.c_str())) inTheWay.push_back(&name);
    }
    if (output.files.size() == 1 && inTheWay.size() <= 1 &&
        (inTheWay.empty() || inTheWay[0] == &output.files[0].finalName)) {
      // One file for one: renamed over it in one step, the name holding the old file or the
      // new one at every moment.
      OutputFile& file = output.files[0];
      if (!file.written) return Fail(host, output, 0, OutputResult::CantWrite);
      if (!RenameFile(host, file.temporaryName.c_str(), file.finalName.c_str(), true)) {
        return Fail(host, output, 0, OutputResult::CantRename);
      }
      file.created = false;
      file.placed = true;
      output.committed = true;
      static_cast<void>(SyncFolderOf(host, file.finalName.c_str()));
      return OutputResult::Written;
    }
    // Every file in the way goes aside before the first new file takes a final name, so that a
    // rename failing half way (a folder in the way, a file another user owns) can be undone;
    // the journal says so first, for a run that is killed half way.
    std::vector<MovedAside> planned;
    for (const std::string* name : inTheWay) {
      const std::string held = HeldName(host, *name, planned);
      if (held.empty()) return Fail(host, output, kNoFile, OutputResult::CantRename, *name);
      planned.push_back(MovedAside{*name, held});
    }
    if (!planned.empty() && !output.files.empty()) {
      const std::string journal = JournalName(output.files.front().finalName);
      if (!WriteJournal(host, journal, JournalBytes(output, planned))) {
        return Fail(host, output, kNoFile, OutputResult::CantRename, journal);
      }
      output.journalName = journal;
    }
    for (const MovedAside& aside : planned) {
      // On a file system without case, two names of the set (A.$Z0, A.$z0) can be one file,
      // which went aside under the first of them.
      if (!NameIsTaken(host, aside.name.c_str())) continue;
      if (!RenameFile(host, aside.name.c_str(), aside.heldName.c_str(), false)) {
        std::size_t index = kNoFile;
        for (std::size_t i = 0; i < output.files.size(); ++i) {
          if (output.files[i].finalName == aside.name) index = i;
        }
        return Fail(host, output, index, OutputResult::CantRename, aside.name);
      }
      output.movedAside.push_back(aside);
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
  // The new set is whole: the journal goes before the old files, so that a run killed now
  // leaves at worst old files under their held names beside a whole new set.
  RemoveJournal(host, output);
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
  RemoveJournal(host, output);
}

}  // namespace morvex
