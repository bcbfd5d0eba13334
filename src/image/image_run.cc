// image_run.cc: morvex-image from start to end: the command line, the inputs within the limits
// of the chosen format, the image and its file, the messages in the order that matters.
#include "image/image_run.h"

#include <new>
#include <string>
#include <vector>

#include "image/disk_listing.h"
#include "image/image_command_line.h"
#include "image/image_contents.h"
#include "image/image_inputs.h"
#include "image/image_output.h"
#include "platform/device_names.h"
#include "platform/version.h"
#include "platform/whole_file.h"
#include "trdos/input_kind.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

// The image that --append adds to, as it was read.
struct AppendedImage {
  bool given = false;
  std::vector<uint8_t> bytes;    // a .trd image, added to in place
  std::vector<TrdosFile> files;  // an .scl container's files, which the new ones follow
  TrdRoom room;                  // where a .trd image takes the new files
  std::array<uint8_t, kTrdLabelSize> label{};
};

// One disk written away, for the report.
struct WrittenDisk {
  std::string name;
  std::size_t files = 0;
  uint32_t sectors = 0;
};

// The disk label: the option's, blank-filled; else the appended image's own; else the first
// .trd input's; else the first archive's own name; else blanks.
std::array<uint8_t, kTrdLabelSize> ChooseLabel(const ImageCommandLine& commandLine,
                                               const AppendedImage& appended,
                                               const ImageContents& contents) {
  std::array<uint8_t, kTrdLabelSize> label;
  label.fill(' ');
  if (commandLine.label != nullptr) {
    for (std::size_t i = 0; i < label.size() && commandLine.label[i] != '\0'; ++i) {
      label[i] = static_cast<uint8_t>(commandLine.label[i]);
    }
  } else if (appended.given && commandLine.format == ImageFormat::Trd) {
    label = appended.label;
  } else if (contents.haveTrdLabel) {
    label = contents.trdLabel;
  } else if (contents.haveArchiveLabel) {
    label = contents.archiveLabel;
  }
  return label;
}

// Lays out the image; the limits were met while the files were gathered.
bool BuildImage(const ImageCommandLine& commandLine, AppendedImage& appended,
                const ImageContents& contents, std::vector<uint8_t>& image) {
  const std::array<uint8_t, kTrdLabelSize> label = ChooseLabel(commandLine, appended, contents);
  if (commandLine.format == ImageFormat::Scl) {
    if (!appended.given) return BuildSclContainer(contents.files, image) == kSclWritten;
    std::vector<TrdosFile> all = std::move(appended.files);
    all.insert(all.end(), contents.files.begin(), contents.files.end());
    return BuildSclContainer(all, image) == kSclWritten;
  }
  if (!appended.given) return BuildTrdImage(contents.files, label, image) == kTrdWritten;
  image = std::move(appended.bytes);
  AppendToTrdImage(image, appended.room, contents.files, label);
  return true;
}

// Reads the image that --append adds to and sets the room it leaves. Returns false with
// `error` set.
bool ReadAppendedImage(Host& host, const ImageCommandLine& commandLine, AppendedImage& appended,
                       ImageContents& contents, std::string& error) {
  const char* output = commandLine.output;
  const bool scl = commandLine.format == ImageFormat::Scl;
  uint64_t size = 0;
  const WholeFileResult read = ReadWholeFile(
      host, output, LargestFileOfKind(scl ? InputKind::SclContainer : InputKind::TrdImage),
      appended.bytes, size);
  if (read != WholeFileResult::Read) {
    error = "can't read " + std::string(output) + " to append to";
    return false;
  }
  appended.given = true;
  if (scl) {
    const int result =
        ReadSclContainer(appended.bytes.data(), appended.bytes.size(), appended.files);
    if (result != kTrdosOk) {
      error = std::string(output) + ": " + TrdosErrorMessage(result) + "; nothing is appended";
      return false;
    }
    std::vector<uint8_t>().swap(appended.bytes);
    for (const TrdosFile& file : appended.files) NoteFileOnDisk(contents, file, output);
    contents.maxFiles = kSclMaxFiles - static_cast<uint32_t>(appended.files.size());
    contents.formatName = "the .scl container appended to";
    return true;
  }
  DiskCatalogue catalogue;
  const int result = ReadTrdCatalogue(appended.bytes.data(), appended.bytes.size(), catalogue);
  if (result != kTrdosOk) {
    error = std::string(output) + ": " + TrdosErrorMessage(result) + "; nothing is appended";
    return false;
  }
  for (const DiskFile& file : catalogue.files) {
    if (file.deleted || IsWholeFile(file)) continue;
    error = std::string(output) + ": " + QuotedTrdosName(file.name, file.type) + ": " +
            SectorTrouble(file) + "; nothing is appended to a disk that lost files";
    return false;
  }
  // A disk cut after its last used track is the whole disk that its description says, the rest
  // of it empty: the files appended go there.
  appended.bytes.resize(
      std::max<std::size_t>((appended.bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize,
                            std::size_t{DiskTypeSectors(catalogue.info.diskType)} * kSectorSize));
  if (!FindTrdRoom(appended.bytes, appended.room)) {
    error = std::string(output) + ": larger than any disk; nothing is appended";
    return false;
  }
  for (const DiskFile& file : catalogue.files) {
    if (!file.deleted) NoteFileOnDisk(contents, file, output);
  }
  appended.label = catalogue.info.label;
  contents.maxFiles = appended.room.files;
  contents.maxSectors = appended.room.sectors;
  contents.formatName = "the .trd disk appended to";
  return true;
}

int NothingWritten(Host& host, ImageContents& contents, const std::string& reason) {
  // The reason nothing was written comes first, before what was said on the way.
  if (!reason.empty()) PrintError(host, "%s: %s\n", kImageProgram, reason.c_str());
  PrintHeldMessages(host, contents);
  PrintError(host, "%s: nothing written\n", kImageProgram);
  return kImageNotWritten;
}

int Run(Host& host, int argc, char** argv) {
  ImageCommandLine commandLine;
  std::string error;
  if (!ParseImageCommandLine(argc, argv, commandLine, error)) {
    PrintError(host, "%s: %s\n\n%s", kImageProgram, error.c_str(), ImageUsageText());
    return kImageNotWritten;
  }
  if (commandLine.help) {
    Print(host, "%s", ImageUsageText());
    return kImageComplete;
  }
  if (commandLine.version) {
    Print(host, "%s %s\n", kImageProgram, ProgramVersion());
    return kImageComplete;
  }
  if (commandLine.mode == ImageMode::List) return ListDiskImage(host, commandLine);
  if (commandLine.mode == ImageMode::Extract) return ExtractDiskImage(host, commandLine);
  // Where a name like CON.scl is a device, the image goes to CON_.scl.
  const std::string outputName = OutsideDeviceNames(host, commandLine.output);
  const char* output = outputName.c_str();
  const std::string firstName =
      commandLine.split ? SplitOutputName(output, 1) : std::string(output);
  // A run killed while it replaced these disks left a journal beside the first: the old set
  // comes back, or the new one is finished, before anything is looked at.
  static_cast<void>(RecoverInterruptedCommit(host, firstName));
  // Before any input is read, so that a mistyped command costs nothing.
  if (!commandLine.append && OutputIsInTheWay(host, firstName.c_str(), commandLine.force)) {
    PrintError(host, "%s: %s exists; -f replaces it\n", kImageProgram, firstName.c_str());
    return kImageNotWritten;
  }
  if (commandLine.label != nullptr && commandLine.format == ImageFormat::Scl &&
      !commandLine.quiet) {
    PrintError(host, "%s: warning: an .scl container has no label; --label is ignored\n",
               kImageProgram);
  }

  ImageContents contents;
  contents.verbose = commandLine.verbose && !commandLine.quiet;
  contents.quiet = commandLine.quiet;
  contents.asIs = commandLine.asIs;
  contents.ignoreChecksum = commandLine.ignoreChecksum;
  if (commandLine.format == ImageFormat::Scl) {
    contents.maxFiles = kSclMaxFiles;
    contents.formatName = "an .scl container";
  } else {
    contents.maxFiles = kTrdMaxFiles;
    contents.maxSectors = kTrdFileSectors;
    contents.formatName = "a .trd disk";
  }
  AppendedImage appended;
  if (commandLine.append && !ReadAppendedImage(host, commandLine, appended, contents, error)) {
    PrintError(host, "%s: %s\n", kImageProgram, error.c_str());
    return kImageNotWritten;
  }
  // Replacing only what the user named: with -f, or the image --append adds to.
  ImageFiles images(host, commandLine.force || commandLine.append);
  std::vector<WrittenDisk> disks;
  auto writeDisk = [&](ImageContents& full, std::string& failure) {
    std::vector<uint8_t> image;
    const std::string name = commandLine.split
                                 ? SplitOutputName(output, static_cast<int>(disks.size()) + 1)
                                 : std::string(output);
    if (!BuildImage(commandLine, appended, full, image)) {
      failure = "the files do not fit the format";
      return false;
    }
    if (!AddImageFile(host, images, name, image, failure)) return false;
    disks.push_back(WrittenDisk{name, full.files.size(), full.sectors});
    StartNextDisk(full);
    return true;
  };
  if (commandLine.split) contents.diskFull = writeDisk;
  for (const char* input : commandLine.inputs) {
    AddInput(host, input, contents);
    if (contents.limitPassed) return NothingWritten(host, contents, contents.limitError);
  }
  if (contents.files.empty() && disks.empty()) {
    return NothingWritten(host, contents, "no input gave a file to put on the disk");
  }
  if (!contents.files.empty() && !writeDisk(contents, error)) {
    PrintHeldMessages(host, contents);
    PrintError(host, "%s: %s; nothing written\n", kImageProgram, error.c_str());
    return kImageNotWritten;
  }
  if (commandLine.split && commandLine.force) {
    // The disks of an earlier, longer split under these names go with the old set: left, they
    // would pass for part of this one.
    for (int number = static_cast<int>(disks.size()) + 1;; ++number) {
      const std::string stale = SplitOutputName(output, number);
      if (!NameIsTaken(host, stale.c_str())) break;
      images.output.alsoReplace.push_back(stale);
    }
  }
  if (!CommitImageFiles(host, images, error)) {
    PrintHeldMessages(host, contents);
    PrintError(host, "%s: %s; nothing written\n", kImageProgram, error.c_str());
    return kImageNotWritten;
  }
  PrintHeldMessages(host, contents);
  for (const std::string& name : images.output.notRemoved) {
    PrintError(host, "%s: warning: the replaced file %s could not be removed\n", kImageProgram,
               name.c_str());
  }
  if (contents.verbose) {
    for (const WrittenDisk& disk : disks) {
      Print(host, "%s: wrote %s: %zu %s, %u %s", kImageProgram, disk.name.c_str(), disk.files,
            disk.files == 1 ? "file" : "files", static_cast<unsigned>(disk.sectors),
            disk.sectors == 1 ? "sector" : "sectors");
      if (commandLine.format == ImageFormat::Trd) {
        const uint32_t room = appended.given ? appended.room.sectors : kTrdFileSectors;
        Print(host, ", %u free", static_cast<unsigned>(room - disk.sectors));
      }
      Print(host, "\n");
    }
  }
  if (contents.leftOut > 0) {
    PrintError(host, "%s: wrote %s without the %d %s left out above\n", kImageProgram,
               disks.size() == 1 ? disks[0].name.c_str() : "the disks", contents.leftOut,
               contents.leftOut == 1 ? "item" : "items");
    return kImageIncomplete;
  }
  return kImageComplete;
}

}  // namespace

int RunMorvexImage(Host& host, int argc, char** argv) {
  int status = 0;
  // Inputs are held in memory; a heap that runs out is a reported failure, not a crash.
  try {
    status = Run(host, argc, argv);
  } catch (const std::bad_alloc&) {
    PrintError(host, "%s: out of memory\n", kImageProgram);
    status = kImageNotWritten;
  }
  // A report that standard output did not take is a failed run, said on standard error.
  return FinishConsole(host, kImageProgram, status, kImageNotWritten);
}

}  // namespace morvex
