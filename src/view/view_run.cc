// view_run.cc: morvex-view from start to end: the command line, the input and the file in it,
// its view (text, a picture in the terminal), and the PNG or GIF file, which appears whole or
// not at all.
#include "view/view_run.h"

#include <new>
#include <string>
#include <vector>

#include <cstring>

#include "archive/printable.h"
#include "platform/atomic_output.h"
#include "platform/output_target.h"
#include "platform/version.h"
#include "platform/whole_file.h"
#include "view/gif_picture.h"
#include "view/png_picture.h"
#include "view/terminal_picture.h"
#include "view/view_command_line.h"
#include "view/view_input.h"
#include "zxfiles/file_preview.h"
#include "zxfiles/listing_picture.h"
#include "zxfiles/screen_formats.h"
#include "zxfiles/screen_image.h"

namespace morvex {
namespace {

// Reads the whole file, or standard input for "-", refusing one larger than any Spectrum file
// or tape before reading it.
bool ReadInput(Host& host, const char* name, std::vector<uint8_t>& bytes) {
  if (std::strcmp(name, "-") == 0) {
    switch (host.ReadStandardInput(bytes, kViewLargestTape)) {
      case StandardInputResult::Read:
        return true;
      case StandardInputResult::TooLarge:
        PrintError(host,
                   "%s: standard input holds more than %lu bytes, more than any ZX Spectrum "
                   "file or tape\n",
                   kViewProgram, kViewLargestTape);
        return false;
      case StandardInputResult::CantRead:
        break;
    }
    PrintError(host, "%s: can't read standard input\n", kViewProgram);
    return false;
  }
  const bool tape = HasTapeName(name);
  uint64_t size = 0;
  switch (ReadWholeFile(host, name, tape ? kViewLargestTape : kViewLargestFile, bytes, size)) {
    case WholeFileResult::Read:
      return true;
    case WholeFileResult::CantOpen:
      PrintError(host, "%s: can't open %s\n", kViewProgram, name);
      return false;
    case WholeFileResult::TooLarge:
      PrintError(host, "%s: %s is %llu bytes long, larger than any ZX Spectrum %s\n", kViewProgram,
                 name, static_cast<unsigned long long>(size), tape ? "tape" : "file");
      return false;
    case WholeFileResult::CantTellSize:
    case WholeFileResult::CantRead:
      break;
  }
  PrintError(host, "%s: can't read %s\n", kViewProgram, name);
  return false;
}

// Puts `bytes` under `output` whole or not at all; an existing `output` is replaced only with
// `force`, and only when it is a file or a link (the link itself): a device or a named pipe is
// written into, as it stands. Reports and returns false on failure, leaving nothing behind.
bool WritePicture(Host& host, const char* output, bool force, const std::vector<uint8_t>& bytes) {
  if (LookAtOutput(host, output) == OutputTarget::WriteInto) {
    if (WriteIntoSpecial(host, output, bytes.data(), bytes.size())) return true;
    PrintError(host, "%s: can't write into %s: only a character device or a named pipe is\n",
               kViewProgram, output);
    return false;
  }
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

void PrintText(Host& host, const ZxFile& file, PreviewKind kind, bool marks) {
  ListingStyle style;
  style.marks = marks;
  TextSink counter;
  WritePreviewText(file, kind, counter, style);
  std::string text(counter.length, '\0');
  TextSink sink{text.data(), text.size()};
  WritePreviewText(file, kind, sink, style);
  host.WriteConsole(text.data(), text.size());
}

// The name the messages give the input.
const char* InputName(const char* name) {
  return std::strcmp(name, "-") == 0 ? "standard input" : name;
}

bool EndsWithGif(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length < 4) return false;
  const char* suffix = name + length - 4;
  return suffix[0] == '.' && (suffix[1] | 0x20) == 'g' && (suffix[2] | 0x20) == 'i' &&
         (suffix[3] | 0x20) == 'f';
}

// A picture drawn in one or two FLASH phases, RGBA.
struct Drawn {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> phases;
};

Drawn DrawScreen(const ZxFile& file, const ViewCommandLine& commandLine, bool border, int scale) {
  PictureRequest request;
  request.format = ScreenFormatOf(file);
  request.bytes = file.data;
  request.size = ContentSize(file);
  request.border = border;
  request.scale = scale;
  (void)commandLine;
  const PictureSize size = PictureSizeOf(request.format, border);
  Drawn drawn;
  drawn.width = size.width * scale;
  drawn.height = size.height * scale;
  const int phases = PictureFlashes(request.format, request.bytes, request.size) ? 2 : 1;
  for (int phase = 0; phase < phases; ++phase) {
    request.flashPhase = phase;
    drawn.phases.emplace_back(PictureBytes(request));
    RenderPicture(request, drawn.phases.back().data());
  }
  return drawn;
}

int ShowPictureInTerminal(Host& host, const Drawn& drawn, const char* name) {
  if (!host.OutputGoesToTerminal()) {
    PrintError(host,
               "%s: %s is a picture, and standard output is no terminal to show it on; "
               "-o FILE.png (or FILE.gif) writes it to a file\n",
               kViewProgram, name);
    return kViewBadInput;
  }
  std::string text;
  AppendTerminalPicture(drawn.phases[0].data(), drawn.width, drawn.height, text);
  host.WriteConsole(text.data(), text.size());
  return kViewShown;
}

int WriteDrawn(Host& host, const ViewCommandLine& commandLine, const Drawn& drawn) {
  // The command line gives --as-image only with -o; a picture goes only where one is named.
  if (commandLine.output == nullptr) return kViewNotWritten;
  std::vector<uint8_t> encoded;
  bool made = false;
  if (EndsWithGif(commandLine.output)) {
    if (!GifPicturesBuilt()) {
      PrintError(host,
                 "%s: this build writes no GIF files (giflib was not found); -o FILE.png "
                 "writes a PNG\n",
                 kViewProgram);
      return kViewNotWritten;
    }
    std::vector<const uint8_t*> frames;
    for (const std::vector<uint8_t>& phase : drawn.phases) frames.push_back(phase.data());
    made = EncodeGif(frames, drawn.width, drawn.height, kFlashPhaseMilliseconds, encoded);
  } else {
    made = EncodePng(drawn.phases[0].data(), drawn.width, drawn.height, encoded);
  }
  if (!made) {
    PrintError(host, "%s: can't encode the picture\n", kViewProgram);
    return kViewNotWritten;
  }
  if (!WritePicture(host, commandLine.output, commandLine.force, encoded)) return kViewNotWritten;
  if (commandLine.verbose && !commandLine.quiet) {
    Print(host, "Wrote %s (%d x %d pixels%s)\n", commandLine.output, drawn.width, drawn.height,
          drawn.phases.size() > 1 && EndsWithGif(commandLine.output) ? ", two FLASH phases" : "");
  }
  return kViewShown;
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
      LookAtOutput(host, commandLine.output) != OutputTarget::WriteInto &&
      NameIsTaken(host, commandLine.output)) {
    PrintError(host, "%s: %s exists; -f replaces it\n", kViewProgram, commandLine.output);
    return kViewNotWritten;
  }
  const char* name = InputName(commandLine.file);
  ViewInput input;
  if (!ReadInput(host, commandLine.file, input.bytes)) return kViewBadInput;
  switch (FindViewedFile(input, commandLine.file, commandLine.type, commandLine.block)) {
    case ViewInputResult::File:
      break;
    case ViewInputResult::TapeListed:
      Print(host, "%s", input.listing.c_str());
      if (!commandLine.quiet) {
        PrintError(host, "%s: %s holds %zu files; -b N (or -b NAME) shows one\n", kViewProgram,
                   name, input.files.size());
      }
      return kViewShown;
    case ViewInputResult::BadHobeta:
      PrintError(host, "%s: %s is not a Hobeta file (%s); -t TYPE reads it raw\n", kViewProgram,
                 name, input.error.c_str());
      return kViewBadInput;
    case ViewInputResult::BadTape:
      PrintError(host, "%s: %s is not a readable tape (%s)\n", kViewProgram, name,
                 input.error.c_str());
      return kViewBadInput;
    case ViewInputResult::NoSuchBlock:
      PrintError(host, "%s: %s has no file %s (it holds %zu)\n", kViewProgram, name,
                 commandLine.block, input.files.size());
      return kViewBadInput;
    case ViewInputResult::NotATape:
      PrintError(host, "%s: -b chooses a file of a tape, and %s is no .tap or .tzx tape\n",
                 kViewProgram, name);
      return kViewBadInput;
  }
  for (const std::string& note : input.notes) {
    if (!commandLine.quiet) PrintError(host, "%s: %s: %s\n", kViewProgram, name, note.c_str());
  }
  const ZxFile& file = input.file;
  if (commandLine.verbose && !commandLine.quiet) {
    if (file.hasCatalogue) {
      Print(host, "%s: type %c, start %u, length %u\n", name, AsciiPrintable(file.type),
            static_cast<unsigned>(file.start), static_cast<unsigned>(file.length));
    } else {
      Print(host, "%s: type %c, %zu bytes read raw (%s)\n", name,
            file.type == 0 ? '-' : AsciiPrintable(file.type), file.size, input.what.c_str());
    }
  }
  const PreviewKind kind = ChoosePreview(file);
  if (commandLine.asImage) {
    if (kind != PreviewKind::Basic) {
      PrintError(host, "%s: %s is not a BASIC program (%s)\n", kViewProgram, name,
                 input.what.c_str());
      return kViewBadInput;
    }
    Drawn drawn;
    const BasicProgram program = BasicOf(file);
    const ListingPictureSize size = ListingPictureSizeOf(program);
    drawn.width = size.width * commandLine.scale;
    drawn.height = size.height * commandLine.scale;
    for (int phase = 0; phase < (size.flashes ? 2 : 1); ++phase) {
      drawn.phases.emplace_back(static_cast<std::size_t>(drawn.width) * drawn.height * 4);
      DrawListing(program, phase, commandLine.scale, drawn.phases.back().data());
    }
    return WriteDrawn(host, commandLine, drawn);
  }
  if (kind == PreviewKind::Screen) {
    if (commandLine.output == nullptr) {
      return ShowPictureInTerminal(host, DrawScreen(file, commandLine, commandLine.border, 1),
                                   name);
    }
    return WriteDrawn(host, commandLine,
                      DrawScreen(file, commandLine, commandLine.border, commandLine.scale));
  }
  if (commandLine.output != nullptr) {
    PrintError(host,
               "%s: %s is not a screen (a file of type C of a screen format's size: 6912 "
               "bytes, or 6976, 7680, 9216, 11136, 12288, 12289, 13824, 18432); a BASIC program "
               "is drawn with --as-image\n",
               kViewProgram, name);
    return kViewBadInput;
  }
  PrintText(host, file, kind, commandLine.marks);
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
