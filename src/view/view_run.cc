// view_run.cc: morvex-view from start to end: the command line, the file, its view, and the
// PNG file written in one step (a temporary name, then a rename).
#include "view/view_run.h"

#include <new>
#include <string>
#include <vector>

#include "trdos/hobeta_file.h"
#include "view/png_picture.h"
#include "view/view_command_line.h"
#include "zxfiles/file_preview.h"
#include "zxfiles/screen_image.h"

#ifndef MORVEX_VERSION
#define MORVEX_VERSION "1.0"
#endif

namespace morvex {
namespace {

constexpr int kTemporaryTries = 100;

// Reads the whole file, refusing one larger than any Spectrum file before reading it.
bool ReadWholeFile(Host& platform, const char* name, std::vector<uint8_t>& bytes) {
  FileHandle file;
  if (!OpenExistingFile(platform, name, file)) {
    PrintError(platform, "%s: can't open %s\n", kViewProgram, name);
    return false;
  }
  uint64_t size = 0;
  bool good = GetFileSize(platform, file, size);
  if (good && size > kViewLargestFile) {
    PrintError(platform, "%s: %s is %llu bytes long, larger than any ZX Spectrum file\n",
               kViewProgram, name, static_cast<unsigned long long>(size));
    CloseFile(platform, file);
    return false;
  }
  if (good) {
    bytes.resize(static_cast<std::size_t>(size));
    good = ReadFile(platform, file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  }
  CloseFile(platform, file);
  if (!good) PrintError(platform, "%s: can't read %s\n", kViewProgram, name);
  return good;
}

// Writes `bytes` under a temporary name beside `output`, then renames it into place; an existing
// `output` is replaced only with `force`. Reports and returns false on failure, leaving nothing.
bool WriteOutput(Host& platform, const char* output, bool force,
                 const std::vector<uint8_t>& bytes) {
  std::string temporary;
  FileHandle file;
  bool created = false;
  for (int attempt = 0; attempt < kTemporaryTries && !created; ++attempt) {
    temporary = std::string(output) + ".tmp" + (attempt == 0 ? "" : std::to_string(attempt));
    created = CreateNewFile(platform, temporary.c_str(), file);
  }
  if (!created) {
    PrintError(platform, "%s: can't create a temporary file beside %s\n", kViewProgram, output);
    return false;
  }
  const bool written = WriteFile(platform, file, bytes.data(), bytes.size());
  const bool closed = CloseFile(platform, file);
  if (!written || !closed) {
    RemoveFile(platform, temporary.c_str());
    PrintError(platform, "%s: can't write %s (is the disk full?)\n", kViewProgram,
               temporary.c_str());
    return false;
  }
  if (!RenameFile(platform, temporary.c_str(), output, force)) {
    RemoveFile(platform, temporary.c_str());
    if (!force && NameIsTaken(platform, output)) {
      PrintError(platform, "%s: %s exists; -f replaces it\n", kViewProgram, output);
    } else {
      PrintError(platform, "%s: can't rename %s to %s\n", kViewProgram, temporary.c_str(), output);
    }
    return false;
  }
  return true;
}

void PrintText(Host& platform, const ZxFile& file, PreviewKind kind) {
  TextSink counter;
  WritePreviewText(file, kind, counter);
  std::string text(counter.length, '\0');
  TextSink sink{text.data(), text.size()};
  WritePreviewText(file, kind, sink);
  platform.WriteConsole(text.data(), text.size());
}

int Run(Host& platform, int argc, char** argv) {
  ViewCommandLine commandLine;
  std::string error;
  if (!ParseViewCommandLine(argc, argv, commandLine, error)) {
    PrintError(platform, "%s: %s\n\n%s", kViewProgram, error.c_str(), ViewUsageText());
    return kViewUsage;
  }
  if (commandLine.help) {
    Print(platform, "%s", ViewUsageText());
    return kViewShown;
  }
  if (commandLine.version) {
    Print(platform, "%s %s\n", kViewProgram, MORVEX_VERSION);
    return kViewShown;
  }
  // Before the file is read, so that a mistyped command costs nothing.
  if (commandLine.output != nullptr && !commandLine.force &&
      NameIsTaken(platform, commandLine.output)) {
    PrintError(platform, "%s: %s exists; -f replaces it\n", kViewProgram, commandLine.output);
    return kViewNotWritten;
  }

  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(platform, commandLine.file, bytes)) return kViewBadInput;
  ZxFile file;
  TrdosFile hobeta;
  if (commandLine.type != 0) {
    file.type = static_cast<uint8_t>(commandLine.type);
    file.data = bytes.data();
    file.size = bytes.size();
  } else {
    const int result = ReadHobetaFile(bytes.data(), bytes.size(), hobeta);
    if (result != kTrdosOk) {
      PrintError(platform, "%s: %s is not a Hobeta file (%s); -t TYPE reads it raw\n", kViewProgram,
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

  const PreviewKind kind = ChoosePreview(file);
  if (commandLine.output == nullptr) {
    if (kind == PreviewKind::Screen) {
      PrintError(platform, "%s: %s is a screen; -o FILE.png writes it as a picture\n", kViewProgram,
                 commandLine.file);
    }
    PrintText(platform, file, kind);
    return kViewShown;
  }
  if (kind != PreviewKind::Screen) {
    PrintError(platform, "%s: %s is not a screen (a file of type C, 6912 bytes long)\n",
               kViewProgram, commandLine.file);
    return kViewBadInput;
  }
  std::vector<uint8_t> png;
  if (!EncodeScreenPng(file.data, ContentSize(file), commandLine.scale, png)) {
    PrintError(platform, "%s: can't encode the picture\n", kViewProgram);
    return kViewNotWritten;
  }
  return WriteOutput(platform, commandLine.output, commandLine.force, png) ? kViewShown
                                                                           : kViewNotWritten;
}

}  // namespace

int RunMorvexView(Host& platform, int argc, char** argv) {
  int status = kViewShown;
  try {
    status = Run(platform, argc, argv);
  } catch (const std::bad_alloc&) {
    PrintError(platform, "%s: out of memory\n", kViewProgram);
    status = kViewBadInput;
  }
  FlushConsole(platform);
  return status;
}

}  // namespace morvex
