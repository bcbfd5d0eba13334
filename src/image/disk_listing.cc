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
  FolderHandle folder;
  int error = 0;
  if (!host.OpenFolder(commandLine.folder, folder, error)) {
    PrintError(host, "%s: can't open the folder %s: %s\n", kImageProgram, commandLine.folder,
               host.ErrorText(error).c_str());
    return kImageNotWritten;
  }
  const ExistingFiles existing = commandLine.force       ? ExistingFiles::Overwrite
                                 : commandLine.noClobber ? ExistingFiles::NoClobber
                                                         : ExistingFiles::NewName;
  int leftOut = 0;
  int written = 0;
  int alreadyThere = 0;
  int replaced = 0;
  int kept = 0;
  int status = kImageComplete;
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
    const Placement placement = PlaceOutputFile(host, folder, OutputCandidates(name, "", false),
                                                bytes.data(), count, existing);
    const std::string path = JoinFolder(commandLine.folder, placement.name);
    if (placement.placed == Placed::NoName) {
      PrintError(host, "%s: %s: can't save %s: all 37 names are taken; left out\n", kImageProgram,
                 commandLine.image, path.c_str());
      ++leftOut;
      continue;
    }
    if (placement.placed == Placed::CantWrite || placement.placed == Placed::CantReplace) {
      PrintError(host, "%s: can't %s %s (is the folder there, the disk full?); stopped\n",
                 kImageProgram, placement.placed == Placed::CantWrite ? "write" : "replace",
                 path.c_str());
      status = kImageNotWritten;
      break;
    }
    const char* what = "->";
    switch (placement.placed) {
      case Placed::AlreadyThere:
        ++alreadyThere;
        what = "already there as";
        break;
      case Placed::Replaced:
        ++replaced;
        what = "replaced";
        break;
      case Placed::Kept:
        ++kept;
        what = "kept, not written over:";
        break;
      default:
        ++written;
        break;
    }
    if (commandLine.verbose && !commandLine.quiet) {
      Print(host, "%s: %s %s %s\n", kImageProgram, shown.c_str(), what, path.c_str());
    }
  }
  host.CloseFolder(folder);
  if (status != kImageComplete) return status;
  if (!commandLine.quiet) {
    std::string line = std::to_string(written) + (written == 1 ? " file" : " files");
    if (alreadyThere > 0) line += ", " + std::to_string(alreadyThere) + " already there";
    if (replaced > 0) line += ", " + std::to_string(replaced) + " replaced";
    if (kept > 0) line += ", " + std::to_string(kept) + " kept as they were";
    Print(host, "%s: wrote %s from %s\n", kImageProgram, line.c_str(), commandLine.image);
  }
  return leftOut > 0 ? kImageIncomplete : kImageComplete;
}

}  // namespace morvex
