// view_run.cc: morvex-view from start to end: the command line, the file, its view, and the
// PNG file, which appears whole or not at all.
#include "view/view_run.h"

#include <new>
#include <string>
#include <vector>

#include "archive/printable.h"
#include "platform/atomic_output.h"
#include "platform/version.h"
#include "platform/whole_file.h"
#include "trdos/hobeta_file.h"
#include "view/png_picture.h"
#include "view/view_command_line.h"
#include "zxfiles/file_preview.h"
#include "zxfiles/screen_image.h"

namespace morvex {
namespace {

// Reads the whole file, refusing one larger than any Spectrum file before reading it.
bool ReadInput(Host& host, const char* name, std::vector<uint8_t>& bytes) {
  uint64_t size = 0;
  switch (ReadWholeFile(host, name, kViewLargestFile, bytes, size)) {
    case WholeFileResult::Read:
      return true;
    case WholeFileResult::CantOpen:
      PrintError(host, "%s: can't open %s\n", kViewProgram, name);
      return false;
    case WholeFileResult::TooLarge:
      PrintError(host, "%s: %s is %llu bytes long, larger than any ZX Spectrum file\n",
                 kViewProgram, name, static_cast<unsigned long long>(size));
      return false;
    case WholeFileResult::CantTellSize:
    case WholeFileResult::CantRead:
      break;
  }
  PrintError(host, "%s: can't read %s\n", kViewProgram, name);
  return false;
}

// Puts `bytes` under `output` whole or not at all; an existing `output` is replaced only with
// `force`. Reports and returns false on failure, leaving nothing behind.
bool WritePicture(Host& host, const char* output, bool force, const std::vector<uint8_t>& bytes) {
  AtomicOutput atomic;
  atomic.replace = force;
  OutputResult result = AddOutputFile(host, atomic, output, bytes);
  if (result == OutputResult::Written) result = CommitOutput(host, atomic);
  switch (result) {
    case OutputResult::Written:
      return true;
    case OutputResult::CantCreate:
      PrintError(host, "%s: can't create a temporary file beside %s\n", kViewProgram, output);
      break;
    case OutputResult::CantWrite:
      PrintError(host, "%s: can't write %s (is the disk full?)\n", kViewProgram, output);
      break;
    case OutputResult::NameTaken:
      PrintError(host, "%s: %s exists; -f replaces it\n", kViewProgram, output);
      break;
    case OutputResult::CantRename:
      PrintError(host, "%s: can't rename %s to %s\n", kViewProgram,
                 atomic.files.empty() ? output : atomic.files[0].temporaryName.c_str(), output);
      break;
  }
  AbandonOutput(host, atomic);
  return false;
}

void PrintText(Host& host, const ZxFile& file, PreviewKind kind) {
  TextSink counter;
  WritePreviewText(file, kind, counter);
  std::string text(counter.length, '\0');
  TextSink sink{text.data(), text.size()};
  WritePreviewText(file, kind, sink);
  host.WriteConsole(text.data(), text.size());
}

int Run(Host& host, int argc, char** argv) {
  ViewCommandLine commandLine;
  std::string error;
  if (!ParseViewCommandLine(argc, argv, commandLine, error)) {
    PrintError(host, "%s: %s\n\n%s", kViewProgram, error.c_str(), ViewUsageText());
    return kViewUsage;
  }
  if (commandLine.help) {
    Print(host, "%s", ViewUsageText());
    return kViewShown;
  }
  if (commandLine.version) {
    Print(host, "%s %s\n", kViewProgram, ProgramVersion());
    return kViewShown;
  }
  // Before the file is read, so that a mistyped command costs nothing.
  if (commandLine.output != nullptr && !commandLine.force &&
      NameIsTaken(host, commandLine.output)) {
    PrintError(host, "%s: %s exists; -f replaces it\n", kViewProgram, commandLine.output);
    return kViewNotWritten;
  }

  std::vector<uint8_t> bytes;
  if (!ReadInput(host, commandLine.file, bytes)) return kViewBadInput;
  ZxFile file;
  TrdosFile hobeta;
  if (commandLine.type != 0) {
    file.type = static_cast<uint8_t>(commandLine.type);
    file.data = bytes.data();
    file.size = bytes.size();
  } else {
    const int result = ReadHobetaFile(bytes.data(), bytes.size(), hobeta);
    if (result != kTrdosOk) {
      PrintError(host, "%s: %s is not a Hobeta file (%s); -t TYPE reads it raw\n", kViewProgram,
                 commandLine.file, TrdosErrorMessage(result));
      return kViewBadInput;
    }
    file.type = hobeta.type;
    file.start = hobeta.start;
    file.length = hobeta.length;
    file.hasCatalogue = true;
    file.data = hobeta.data.data();
    file.size = hobeta.data.size();
  }

  if (commandLine.verbose && !commandLine.quiet) {
    if (file.hasCatalogue) {
      Print(host, "%s: type %c, start %u, length %u\n", commandLine.file, AsciiPrintable(file.type),
            static_cast<unsigned>(file.start), static_cast<unsigned>(file.length));
    } else {
      Print(host, "%s: type %c, %zu bytes read raw\n", commandLine.file, AsciiPrintable(file.type),
            file.size);
    }
  }
  const PreviewKind kind = ChoosePreview(file);
  if (commandLine.output == nullptr) {
    if (kind == PreviewKind::Screen && !commandLine.quiet) {
      PrintError(host, "%s: %s is a screen; -o FILE.png writes it as a picture\n", kViewProgram,
                 commandLine.file);
    }
    PrintText(host, file, kind);
    return kViewShown;
  }
  if (kind != PreviewKind::Screen) {
    PrintError(host, "%s: %s is not a screen (a file of type C, 6912 bytes long)\n", kViewProgram,
               commandLine.file);
    return kViewBadInput;
  }
  std::vector<uint8_t> png;
  if (!EncodeScreenPng(file.data, ContentSize(file), commandLine.scale, png)) {
    PrintError(host, "%s: can't encode the picture\n", kViewProgram);
    return kViewNotWritten;
  }
  if (!WritePicture(host, commandLine.output, commandLine.force, png)) return kViewNotWritten;
  if (commandLine.verbose && !commandLine.quiet) {
    Print(host, "Wrote %s (%d x %d pixels)\n", commandLine.output, kScreenWidth * commandLine.scale,
          kScreenHeight * commandLine.scale);
  }
  return kViewShown;
}

}  // namespace

int RunMorvexView(Host& host, int argc, char** argv) {
  int status = kViewShown;
  try {
    status = Run(host, argc, argv);
  } catch (const std::bad_alloc&) {
    PrintError(host, "%s: out of memory\n", kViewProgram);
    status = kViewBadInput;
  }
  FlushConsole(host);
  return status;
}

}  // namespace morvex
