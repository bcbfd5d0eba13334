// image_run.cc: morvex-image from start to end: the command line, the inputs within the limits
// of the chosen format, the image and its file, the messages in the order that matters.
#include "image/image_run.h"

#include <new>
#include <string>
#include <vector>

#include "image/image_command_line.h"
#include "image/image_contents.h"
#include "image/image_inputs.h"
#include "image/image_output.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

// The disk label: the option's, blank-filled; else the first .trd input's; else the first
// archive's own name; else blanks.
std::array<uint8_t, kTrdLabelSize> ChooseLabel(const ImageCommandLine& commandLine,
                                               const ImageContents& contents) {
  std::array<uint8_t, kTrdLabelSize> label;
  label.fill(' ');
  if (commandLine.label != nullptr) {
    for (std::size_t i = 0; i < label.size() && commandLine.label[i] != '\0'; ++i) {
      label[i] = static_cast<uint8_t>(commandLine.label[i]);
    }
  } else if (contents.haveTrdLabel) {
    label = contents.trdLabel;
  } else if (contents.haveArchiveLabel) {
    label = contents.archiveLabel;
  }
  return label;
}

// Lays out the image; the limits were met while the files were gathered.
bool BuildImage(const ImageCommandLine& commandLine, const ImageContents& contents,
                std::vector<uint8_t>& image) {
  if (commandLine.format == ImageFormat::Scl) {
    return BuildSclContainer(contents.files, image) == kSclWritten;
  }
  return BuildTrdImage(contents.files, ChooseLabel(commandLine, contents), image) == kTrdWritten;
}

int NothingWritten(Host& platform, ImageContents& contents, const std::string& reason) {
  // The reason nothing was written comes first, before what was said on the way.
  if (!reason.empty()) PrintError(platform, "%s: %s\n", kImageProgram, reason.c_str());
  PrintHeldMessages(platform, contents);
  PrintError(platform, "%s: nothing written\n", kImageProgram);
  return kImageNotWritten;
}

int Run(Host& platform, int argc, char** argv) {
  ImageCommandLine commandLine;
  std::string error;
  if (!ParseImageCommandLine(argc, argv, commandLine, error)) {
    PrintError(platform, "%s: %s\n\n%s", kImageProgram, error.c_str(), ImageUsageText());
    return kImageNotWritten;
  }
  if (commandLine.help) {
    Print(platform, "%s", ImageUsageText());
    return kImageComplete;
  }
  if (commandLine.version) {
    Print(platform, "%s %s\n", kImageProgram, kImageVersion);
    return kImageComplete;
  }
  const char* output = commandLine.output;
  // Before any input is read, so that a mistyped command costs nothing.
  if (OutputIsInTheWay(platform, output, commandLine.force)) {
    PrintError(platform, "%s: %s exists; -f replaces it\n", kImageProgram, output);
    return kImageNotWritten;
  }
  if (commandLine.label != nullptr && commandLine.format == ImageFormat::Scl) {
    PrintError(platform, "%s: warning: an .scl container has no label; -l is ignored\n",
               kImageProgram);
  }

  ImageContents contents;
  contents.verbose = commandLine.verbose;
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
  for (const char* input : commandLine.inputs) {
    AddInput(platform, input, contents);
    if (contents.limitPassed) return NothingWritten(platform, contents, contents.limitError);
  }
  if (contents.files.empty()) {
    return NothingWritten(platform, contents, "no input gave a file to put on the disk");
  }

  std::vector<uint8_t> image;
  if (!BuildImage(commandLine, contents, image)) {
    return NothingWritten(platform, contents, "the files do not fit the format");
  }
  if (!WriteImageFile(platform, output, commandLine.force, image, error)) {
    PrintHeldMessages(platform, contents);
    PrintError(platform, "%s: %s; nothing written\n", kImageProgram, error.c_str());
    return kImageNotWritten;
  }
  PrintHeldMessages(platform, contents);
  if (commandLine.verbose) {
    const uint32_t sectors = contents.sectors;
    Print(platform, "%s: wrote %s: %zu files, %u sectors", kImageProgram, output,
          contents.files.size(), static_cast<unsigned>(sectors));
    if (commandLine.format == ImageFormat::Trd) {
      Print(platform, ", %u free", static_cast<unsigned>(kTrdFileSectors - sectors));
    }
    Print(platform, "\n");
  }
  if (contents.leftOut > 0) {
    PrintError(platform, "%s: wrote %s without the %d %s left out above\n", kImageProgram, output,
               contents.leftOut, contents.leftOut == 1 ? "item" : "items");
    return kImageIncomplete;
  }
  return kImageComplete;
}

}  // namespace

int RunMorvexImage(Host& platform, int argc, char** argv) {
  int status = 0;
  // Inputs are held in memory; a heap that runs out is a reported failure, not a crash.
  try {
    status = Run(platform, argc, argv);
  } catch (const std::bad_alloc&) {
    PrintError(platform, "%s: out of memory\n", kImageProgram);
    status = kImageNotWritten;
  }
  // A report that standard output did not take is a failed run, said on standard error.
  return FinishConsole(platform, kImageProgram, status, kImageNotWritten);
}

}  // namespace morvex
