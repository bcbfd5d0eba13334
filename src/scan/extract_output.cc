// extract_output.cc: the files written under -x.
#include "scan/extract_output.h"

#include <algorithm>
#include <vector>

#include "archive/format.h"
#include "platform/folder_path.h"
#include "platform/platform.h"
#include "scan/shown_path.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// Puts `count` of `bytes` in the held folder under the first of `candidates` as state.existing
// says, reporting a failure with `shownFolder` naming the folder, and counts what became of
// the file; a failed write ends the extraction. Returns true with `placedAt` set when the bytes
// are on the disk under that name (written, replaced or already there).
bool PlaceFile(Host& host, ExtractState& state, FolderHandle& folder,
               const std::vector<std::string>& candidates, const std::vector<uint8_t>& bytes,
               std::size_t count, const std::string& shownFolder, std::string& report,
               std::string& placedAt) {
  const Placement placement =
      PlaceOutputFile(host, folder, candidates, bytes.data(), count, state.existing);
  const std::string shown = ShownJoin(host.PathSeparator(), shownFolder, placement.name);
  switch (placement.placed) {
    case Placed::Written:
      ++state.counts.written;
      break;
    case Placed::Replaced:
      ++state.counts.replaced;
      break;
    case Placed::AlreadyThere:
      ++state.counts.alreadyThere;
      placedAt = placement.name;
      return true;
    case Placed::Kept:
      ++state.counts.kept;
      return false;
    case Placed::NoName:
      report += shown + ": can't save: all 37 names are taken\n";
      ++state.notWritten;
      return false;
    case Placed::CantWrite:
      report += "can't write " + shown + " (is the disk full?); the partial file is removed\n";
      state.writeFailed = true;
      ++state.notWritten;
      return false;
    case Placed::CantReplace:
      report += "can't replace " + shown + "; it is left as it was\n";
      state.writeFailed = true;
      ++state.notWritten;
      return false;
  }
  state.written += count;
  placedAt = placement.name;
  return true;
}

// The bytes --raw writes for a good entry: a BASIC program with its variables (its start field
// counts them), any other file its length, never past its sectors.
std::size_t RawLength(const CheckedEntry& entry) {
  const std::size_t data = entry.hobetaFile.size() - kHobetaHeaderSize;
  const CatalogueValues& values = entry.catalogue;
  const std::size_t length = values.type == 'B' ? values.start : values.length;
  return std::min(length, data);
}

bool TakeBudget(ExtractState& state, uint64_t bytes, std::string& report) {
  if (state.written + bytes <= state.budget) return true;
  if (!state.limitReached) {
    report += "extraction stopped: the next file would pass --max-output (" +
              std::to_string(state.budget) + " bytes; " + std::to_string(state.written) +
              " written)\n";
  }
  state.limitReached = true;
  return false;
}

// Holds the folder `below` under DIR, making what is missing (and DIR itself the first time).
bool MakeFolder(Host& host, ExtractState& state, const std::string& below, FolderHandle& folder,
                std::string& report) {
  int error = 0;
  FolderResult result = FolderResult::Held;
  if (!IsOpen(state.rootFolder)) {
    result = OpenOrMakeFolder(host, state.root, state.rootFolder, error);
  }
  if (result == FolderResult::Held) {
    result = OpenOrMakeFolderBelow(host, state.rootFolder, below, folder, error);
  }
  if (result == FolderResult::Held) return true;
  report += "can't make the folder " + ShownJoin(host.PathSeparator(), state.root, below) + ": " +
            FolderResultText(host, result, error) + "\n";
  state.writeFailed = true;
  return false;
}

void ExtractFiles(Host& host, ExtractState& state, const ScanJob& job,
                  const CheckedArchive& archive, std::string& report,
                  std::vector<std::string>& outputs) {
  const std::string below = JoinPath(job.extractFolder, job.archiveName);
  const std::string shownFolder = ShownJoin(host.PathSeparator(), state.root, below);
  FolderHandle folder;
  for (std::size_t index = 0; index < archive.entries.size(); ++index) {
    const CheckedEntry& entry = archive.entries[index];
    if (entry.result != EntryFate::Good || entry.hobetaFile.empty()) continue;
    if (state.limitReached || state.writeFailed) {
      ++state.notWritten;
      continue;
    }
    const bool raw = state.form == ExtractForm::Raw;
    const std::string name =
        EntryFileName(entry.displayName, raw ? FileNameForm::Raw : FileNameForm::Hobeta);
    std::size_t size = entry.hobetaFile.size();
    std::size_t offset = 0;
    if (raw) {
      size = RawLength(entry);
      offset = kHobetaHeaderSize;
    }
    if (!TakeBudget(state, size, report)) {
      ++state.notWritten;
      continue;
    }
    if (!IsOpen(folder) && !MakeFolder(host, state, below, folder, report)) {
      ++state.notWritten;
      continue;
    }
    const std::vector<uint8_t> bytes(entry.hobetaFile.begin() + static_cast<std::ptrdiff_t>(offset),
                                     entry.hobetaFile.end());
    std::string placedAt;
    if (PlaceFile(host, state, folder, OutputCandidates(name, "", false), bytes, size, shownFolder,
                  report, placedAt)) {
      outputs[index] = JoinPath(below, placedAt);
    }
  }
  host.CloseFolder(folder);
}

TrdosFile EntryAsFile(const CheckedEntry& entry) {
  TrdosFile file;
  static_cast<CatalogueValues&>(file) = entry.catalogue;
  file.data.assign(entry.hobetaFile.begin() + kHobetaHeaderSize, entry.hobetaFile.end());
  return file;
}

void ExtractImage(Host& host, ExtractState& state, const ScanJob& job,
                  const CheckedArchive& archive, std::string& report,
                  std::vector<std::string>& outputs) {
  std::vector<TrdosFile> files;
  std::vector<std::size_t> onImage;  // the entries whose files the image holds
  for (std::size_t index = 0; index < archive.entries.size(); ++index) {
    const CheckedEntry& entry = archive.entries[index];
    if (entry.result != EntryFate::Good || entry.hobetaFile.empty()) continue;
    TrdosFile file = EntryAsFile(entry);
    // TR-DOS would end the catalogue there, or see a deleted file: the files after it would be
    // lost from sight, so this one stays off the image, and the run says so.
    if (NameReadsAsMark(file)) {
      report += job.shown + ": " + QuotedTrdosName(file.name, file.type) + ": " +
                MarkNameText(file) + " on a TR-DOS disk; left off the image\n";
      ++state.notWritten;
      continue;
    }
    files.push_back(std::move(file));
    onImage.push_back(index);
  }
  if (files.empty()) return;
  if (state.limitReached || state.writeFailed) {
    ++state.notWritten;
    return;
  }
  std::vector<uint8_t> image;
  const bool trd = state.form == ExtractForm::Trd;
  int built = 0;
  if (trd) {
    std::array<uint8_t, 8> label;
    label.fill(' ');
    for (std::size_t i = 0; i < label.size() && i < archive.ownName.size(); ++i) {
      label[i] = static_cast<uint8_t>(archive.ownName[i]);
    }
    built = BuildTrdImage(files, label, image);
  } else {
    built = BuildSclContainer(files, image);
  }
  if (built != 0) {
    report += job.shown + ": its files do not fit one " + (trd ? ".trd disk" : ".scl container") +
              " (" + std::to_string(files.size()) + " files); not written\n";
    ++state.notWritten;
    return;
  }
  if (!TakeBudget(state, image.size(), report)) {
    ++state.notWritten;
    return;
  }
  FolderHandle folder;
  if (!MakeFolder(host, state, job.extractFolder, folder, report)) {
    ++state.notWritten;
    return;
  }
  const std::string shownFolder = ShownJoin(host.PathSeparator(), state.root, job.extractFolder);
  std::string placedAt;
  if (PlaceFile(host, state, folder, OutputCandidates(job.archiveName, trd ? ".trd" : ".scl", true),
                image, image.size(), shownFolder, report, placedAt)) {
    for (const std::size_t index : onImage) outputs[index] = JoinPath(job.extractFolder, placedAt);
  }
  host.CloseFolder(folder);
}

}  // namespace

void ExtractArchive(Host& host, ExtractState& state, const ScanJob& job,
                    const CheckedArchive& archive, std::string& report,
                    std::vector<std::string>* outputs) {
  std::vector<std::string> own;
  std::vector<std::string>& paths = outputs != nullptr ? *outputs : own;
  paths.assign(archive.entries.size(), std::string());
  if (state.form == ExtractForm::Trd || state.form == ExtractForm::Scl) {
    ExtractImage(host, state, job, archive, report, paths);
  } else {
    ExtractFiles(host, state, job, archive, report, paths);
  }
}

void CloseExtract(Host& host, ExtractState& state) { host.CloseFolder(state.rootFolder); }

}  // namespace morvex
