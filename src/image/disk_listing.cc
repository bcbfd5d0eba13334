// disk_listing.cc: -l and -x, one disk image read through the registry.
#include "image/disk_listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/printable.h"
#include "frontend/session.h"
#include "image/image_contents.h"
#include "image/image_run.h"
#include "platform/whole_file.h"
#include "trdos/image_volumes.h"
#include "trdos/input_kind.h"

namespace morvex {
namespace {

// The image read: its kind and catalogue. Reports and returns false when it cannot be.
bool ReadDisk(Host& host, const char* name, bool quiet, InputKind& kind, DiskCatalogue& catalogue) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  uint64_t largest = 0;
  for (const InputKindRow& row : InputKindRows()) {
    if (IsDiskKind(row.kind)) largest = std::max(largest, row.largestSize);
  }
  switch (ReadWholeFile(host, name, largest, bytes, size)) {
    case WholeFileResult::Read:
      break;
    case WholeFileResult::CantOpen:
      PrintError(host, "%s: can't open %s\n", kImageProgram, name);
      return false;
    case WholeFileResult::TooLarge:
      PrintError(host, "%s: %s: larger than any disk image (%llu bytes)\n", kImageProgram, name,
                 static_cast<unsigned long long>(size));
      return false;
    default:
      PrintError(host, "%s: can't read %s\n", kImageProgram, name);
      return false;
  }
  const InputKind byName = KindOfName(name);
  kind = KindToRead(byName, bytes.data(), bytes.size(), bytes.size());
  // A name and content that say nothing: a .trd, whose description may be anything, is all it
  // can be.
  if (kind == InputKind::Raw) kind = InputKind::TrdImage;
  if (!IsDiskKind(kind)) {
    PrintError(host, "%s: %s: %s, not a disk image\n", kImageProgram, name,
               RowOf(kind).description);
    return false;
  }
  if (!quiet && byName != InputKind::Raw && kind != byName) {
    PrintError(host, "%s: warning: %s: %s\n", kImageProgram, name,
               ReadAsNote(byName, kind).c_str());
  }
  const int read = ReadImageCatalogue(kind, bytes.data(), bytes.size(), catalogue);
  if (read != kTrdosOk) {
    PrintError(host, "%s: %s: %s\n", kImageProgram, name, TrdosErrorMessage(read));
    return false;
  }
  if (!quiet) {
    for (const std::string& note : catalogue.notes) {
      PrintError(host, "%s: warning: %s: %s\n", kImageProgram, name, note.c_str());
    }
  }
  return true;
}

// Eight name characters as the companions show them: printable ASCII, else '?'.
std::string ShownName(const DiskFile& file) {
  std::string name;
  for (const uint8_t byte : file.name) name += AsciiPrintable(byte);
  return name;
}

// The display name that morvex's file names are made from: eight characters, a blank, the type.
std::string DisplayName(const DiskFile& file) {
  std::string name;
  for (const uint8_t byte : file.name) name += ArchivePrintable(byte);
  name += ' ';
  name += ArchivePrintable(file.type);
  return name;
}

std::string Place(const DiskFile& file) {
  if (!file.onDisk) return "offset " + std::to_string(file.offset);
  return "track " + std::to_string(file.firstTrack) + ", sector " +
         std::to_string(file.firstSector);
}

std::string JoinFolder(const char* folder, const std::string& name) {
  const std::string base(folder);
  if (base.empty() || base == ".") return name;
  return base.back() == '/' ? base + name : base + "/" + name;
}

// Creates the first free name of `name` and its suffixed forms in `folder` and writes `bytes`
// there; a file not written whole is removed. Returns 0 with `path` set, 1 when all 37 names are
// taken, 2 when the file cannot be created or written.
int WriteNewFile(Host& host, const char* folder, const std::string& name,
                 const std::vector<uint8_t>& bytes, std::size_t count, std::string& path) {
  std::string candidate = name;
  for (const char* suffix = kOutputNameSuffixes;; ++suffix) {
    path = JoinFolder(folder, candidate);
    if (!NameIsTaken(host, path.c_str())) {
      FileHandle file;
      // A name taken since it was looked at, or one that cannot be made.
      if (!CreateNewFile(host, path.c_str(), file)) return NameIsTaken(host, path.c_str()) ? 1 : 2;
      const bool written = WriteFile(host, file, bytes.data(), count);
      const bool closed = CloseFile(host, file);
      if (written && closed) return 0;
      RemoveFile(host, path.c_str());
      return 2;
    }
    if (*suffix == '\0') return 1;
    candidate = name + *suffix;
  }
}

}  // namespace

int ListDiskImage(Host& host, const ImageCommandLine& commandLine) {
  InputKind kind = InputKind::Raw;
  DiskCatalogue catalogue;
  if (!ReadDisk(host, commandLine.image, commandLine.quiet, kind, catalogue)) {
    return kImageNotWritten;
  }
  std::size_t deleted = 0;
  for (const DiskFile& file : catalogue.files) deleted += file.deleted ? 1 : 0;
  std::string title = std::string(commandLine.image) + ": " + RowOf(kind).description;
  if (catalogue.hasDiskInfo) {
    title += ", label \"";
    for (const uint8_t byte : catalogue.info.label) title += AsciiPrintable(byte);
    title += "\"";
  }
  const std::size_t count = catalogue.files.size();
  title += ", " + std::to_string(count) + (count == 1 ? " file" : " files");
  if (deleted > 0) title += " (" + std::to_string(deleted) + " deleted)";
  Print(host, "%s\n", title.c_str());
  if (count > 0) Print(host, "   #  Name      Type  Start  Length  Sectors  Where\n");
  bool allWhole = true;
  for (std::size_t i = 0; i < count; ++i) {
    const DiskFile& file = catalogue.files[i];
    std::string marks;
    if (file.deleted) marks += "  deleted";
    if (!IsWholeFile(file)) {
      marks += std::string(file.cutSectors > 0 ? "  cut: " : "  damaged: ") + SectorTrouble(file);
      if (!file.deleted) allWhole = false;
    }
    Print(host, "%4zu  %s  %c     %5u  %6u  %7u  %s%s\n", i + 1, ShownName(file).c_str(),
          AsciiPrintable(file.type), static_cast<unsigned>(file.start),
          static_cast<unsigned>(file.length), static_cast<unsigned>(file.sectors),
          Place(file).c_str(), marks.c_str());
  }
  return allWhole ? kImageComplete : kImageIncomplete;
}

int ExtractDiskImage(Host& host, const ImageCommandLine& commandLine) {
  InputKind kind = InputKind::Raw;
  DiskCatalogue catalogue;
  if (!ReadDisk(host, commandLine.image, commandLine.quiet, kind, catalogue)) {
    return kImageNotWritten;
  }
  int leftOut = 0;
  int written = 0;
  for (const DiskFile& file : catalogue.files) {
    if (file.deleted) continue;
    const std::string shown = QuotedTrdosName(file.name, file.type);
    if (!IsWholeFile(file)) {
      PrintError(host, "%s: %s: %s: %s; left out\n", kImageProgram, commandLine.image,
                 shown.c_str(), SectorTrouble(file).c_str());
      ++leftOut;
      continue;
    }
    const std::string name = EntryFileName(
        DisplayName(file).c_str(), commandLine.raw ? FileNameForm::Raw : FileNameForm::Hobeta);
    std::vector<uint8_t> bytes;
    std::size_t count = 0;
    if (commandLine.raw) {
      // A BASIC program with its variables (its start field counts them), any other file its
      // length, never past its sectors.
      bytes = file.data;
      count = std::min<std::size_t>(file.type == 'B' ? file.start : file.length, bytes.size());
    } else {
      bytes = HobetaVolumeOf(file);
      count = bytes.size();
    }
    std::string path;
    const int result = WriteNewFile(host, commandLine.folder, name, bytes, count, path);
    if (result == 1) {
      PrintError(host, "%s: %s: can't save %s: all 37 names are taken; left out\n", kImageProgram,
                 commandLine.image, JoinFolder(commandLine.folder, name).c_str());
      ++leftOut;
      continue;
    }
    if (result == 2) {
      PrintError(host, "%s: can't write %s (is the folder there, the disk full?); stopped\n",
                 kImageProgram, path.c_str());
      return kImageNotWritten;
    }
    ++written;
    if (commandLine.verbose) {
      Print(host, "%s: %s -> %s\n", kImageProgram, shown.c_str(), path.c_str());
    }
  }
  if (!commandLine.quiet) {
    Print(host, "%s: wrote %d %s from %s\n", kImageProgram, written,
          written == 1 ? "file" : "files", commandLine.image);
  }
  return leftOut > 0 ? kImageIncomplete : kImageComplete;
}

}  // namespace morvex
