// extract_output.cc: the files written under -x.
#include "scan/extract_output.h"

#include <algorithm>
#include <vector>

#include "archive/format.h"
#include "platform/directory_walk.h"
#include "platform/platform.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// Finds a free name in `folder`: `stem` + `tail`, then with a suffix character after the stem
// and tail for Hobeta and raw names (NAME.$T0), or after the stem for images (NAME0.trd).
bool FreeName(Host& host, const std::string& folder, const std::string& name, bool suffixAfterStem,
              const std::string& extension, std::string& path) {
  path = JoinPath(folder, name + extension);
  if (!NameIsTaken(host, path.c_str())) return true;
  for (const char* suffix = kOutputNameSuffixes; *suffix != '\0'; ++suffix) {
    path = suffixAfterStem ? JoinPath(folder, name + *suffix + extension)
                           : JoinPath(folder, name + extension + *suffix);
    if (!NameIsTaken(host, path.c_str())) return true;
  }
  return false;
}

// Writes `bytes` as the new file `path`; a file not written whole is removed.
bool WriteNewFile(Host& host, const std::string& path, const std::vector<uint8_t>& bytes,
                  std::size_t count) {
  FileHandle file;
  if (!CreateNewFile(host, path.c_str(), file)) return false;
  const bool written = WriteFile(host, file, bytes.data(), count);
  const bool closed = CloseFile(host, file);
  if (written && closed) return true;
  RemoveFile(host, path.c_str());
  return false;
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

bool MakeFolder(ExtractState& state, const std::string& below, std::string& report) {
  int error = 0;
  if (MakeDirectories(state.root, below, error)) return true;
  report +=
      "can't make the folder " + JoinPath(state.root, below) + ": " + SystemErrorText(error) + "\n";
  state.writeFailed = true;
  return false;
}

int ExtractFiles(Host& host, ExtractState& state, const ScanJob& job, const CheckedArchive& archive,
                 std::string& report) {
  const std::string below = JoinPath(job.extractFolder, job.archiveName);
  const std::string folder = JoinPath(state.root, below);
  bool folderMade = false;
  int count = 0;
  for (const CheckedEntry& entry : archive.entries) {
    if (entry.result != EntryResult::Good || entry.hobetaFile.empty()) continue;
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
    if (!folderMade && !MakeFolder(state, below, report)) {
      ++state.notWritten;
      continue;
    }
    folderMade = true;
    std::string path;
    if (!FreeName(host, folder, name, false, "", path)) {
      report += JoinPath(folder, name) + ": can't save: all 37 names are taken\n";
      ++state.notWritten;
      continue;
    }
    const std::vector<uint8_t> bytes(entry.hobetaFile.begin() + static_cast<std::ptrdiff_t>(offset),
                                     entry.hobetaFile.end());
    if (!WriteNewFile(host, path, bytes, size)) {
      report += "can't write " + path + " (is the disk full?); the partial file is removed\n";
      state.writeFailed = true;
      ++state.notWritten;
      continue;
    }
    state.written += size;
    ++count;
  }
  return count;
}

TrdosFile EntryAsFile(const CheckedEntry& entry) {
  TrdosFile file;
  static_cast<CatalogueValues&>(file) = entry.catalogue;
  file.data.assign(entry.hobetaFile.begin() + kHobetaHeaderSize, entry.hobetaFile.end());
  return file;
}

int ExtractImage(Host& host, ExtractState& state, const ScanJob& job, const CheckedArchive& archive,
                 std::string& report) {
  std::vector<TrdosFile> files;
  for (const CheckedEntry& entry : archive.entries) {
    if (entry.result != EntryResult::Good || entry.hobetaFile.empty()) continue;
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
  }
  if (files.empty()) return 0;
  if (state.limitReached || state.writeFailed) {
    ++state.notWritten;
    return 0;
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
    return 0;
  }
  if (!TakeBudget(state, image.size(), report)) {
    ++state.notWritten;
    return 0;
  }
  if (!MakeFolder(state, job.extractFolder, report)) {
    ++state.notWritten;
    return 0;
  }
  std::string path;
  const std::string folder = JoinPath(state.root, job.extractFolder);
  if (!FreeName(host, folder, job.archiveName, true, trd ? ".trd" : ".scl", path)) {
    report += JoinPath(folder, job.archiveName) + ": can't save: all 37 names are taken\n";
    ++state.notWritten;
    return 0;
  }
  if (!WriteNewFile(host, path, image, image.size())) {
    report += "can't write " + path + " (is the disk full?); the partial file is removed\n";
    state.writeFailed = true;
    ++state.notWritten;
    return 0;
  }
  state.written += image.size();
  return 1;
}

}  // namespace

int ExtractArchive(Host& host, ExtractState& state, const ScanJob& job,
                   const CheckedArchive& archive, std::string& report) {
  if (state.form == ExtractForm::Trd || state.form == ExtractForm::Scl) {
    return ExtractImage(host, state, job, archive, report);
  }
  return ExtractFiles(host, state, job, archive, report);
}

}  // namespace morvex
