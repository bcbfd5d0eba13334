// image_run.cc: morvex-image from start to end: the command line, the inputs, the limits of the
// chosen format, the image and its file.
#include "image/image_run.h"

#include <new>
#include <string>
#include <vector>

#include "image/image_command_line.h"
#include "image/image_contents.h"
#include "image/image_inputs.h"
#include "image/image_output.h"
#include "platform/device_names.h"
#include "platform/version.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

// The disk label: the option's, blank-filled; else the first archive's own name; else blanks.
std::array<uint8_t, kTrdLabelSize> ChooseLabel(const ImageCommandLine& commandLine,
                                               const ImageContents& contents) {
  std::array<uint8_t, kTrdLabelSize> label;
  label.fill(' ');
  if (commandLine.label != nullptr) {
    for (std::size_t i = 0; i < label.size() && commandLine.label[i] != '\0'; ++i) {
      label[i] = static_cast<uint8_t>(commandLine.label[i]);
    }
  } else if (contents.haveArchiveLabel) {
    label = contents.archiveLabel;
  }
  return label;
}

// Lays out the image; reports and returns false when the files do not fit the format.
bool BuildImage(Host& platform, const ImageCommandLine& commandLine, const ImageContents& contents,
                std::vector<uint8_t>& image) {
  const std::size_t count = contents.files.size();
  if (commandLine.format == ImageFormat::Scl) {
    if (BuildSclContainer(contents.files, image) == kSclWritten) return true;
    PrintError(platform, "%s: %zu files are too many for an .scl container (255 at most)\n",
               kImageProgram, count);
    return false;
  }
  const int result = BuildTrdImage(contents.files, ChooseLabel(commandLine, contents), image);
  if (result == kTrdWritten) return true;
  if (result == kTrdTooManyFiles) {
    PrintError(platform, "%s: %zu files are too many for a .trd disk (128 at most)\n",
               kImageProgram, count);
  } else {
    PrintError(platform,
               "%s: the files need %u sectors, more than the %u free on an empty .trd disk\n",
               kImageProgram, static_cast<unsigned>(TrdSectorsNeeded(contents.files)),
               static_cast<unsigned>(kTrdFileSectors));
  }
  return false;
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
    Print(platform, "%s %s\n", kImageProgram, ProgramVersion());
    return kImageComplete;
  }
  // Where a name like CON.scl is a device, the image goes to CON_.scl.
  const std::string outputName = OutsideDeviceNames(platform, commandLine.output);
  const char* output = outputName.c_str();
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
  for (const char* input : commandLine.inputs) AddInput(platform, input, contents);

  std::vector<uint8_t> image;
  if (!BuildImage(platform, commandLine, contents, image)) {
    PrintError(platform, "%s: nothing written\n", kImageProgram);
    return kImageNotWritten;
  }
  if (!WriteImageFile(platform, output, commandLine.force, image, error)) {
    PrintError(platform, "%s: %s; nothing written\n", kImageProgram, error.c_str());
    return kImageNotWritten;
  }
  if (commandLine.verbose) {
    const uint32_t sectors = TrdSectorsNeeded(contents.files);
    PrintError(platform, "%s: wrote %s: %zu files, %u sectors", kImageProgram, output,
               contents.files.size(), static_cast<unsigned>(sectors));
    if (commandLine.format == ImageFormat::Trd) {
      PrintError(platform, ", %u free", static_cast<unsigned>(kTrdFileSectors - sectors));
    }
    PrintError(platform, "\n");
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
    PrintError(platform, "morvex-image: out of memory\n");
    status = kImageNotWritten;
  }
  FlushConsole(platform);
  return status;
}

}  // namespace morvex
