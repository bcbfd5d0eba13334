// image_inputs.cc: the inputs of morvex-image, told apart and read.
#include "image/image_inputs.h"

#include <cstring>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "image/archive_input.h"
#include "image/image_command_line.h"
#include "platform/whole_file.h"
#include "trdos/input_kind.h"

namespace morvex {
namespace {

const char* KindName(InputKind kind) {
  switch (kind) {
    case InputKind::Hobeta:
      return "a Hobeta file";
    case InputKind::SclContainer:
      return "an .scl container";
    case InputKind::TrdImage:
      return "a .trd image";
    case InputKind::Tap:
    case InputKind::Tzx:
      return "a tape";
    case InputKind::Raw:
      break;
  }
  return "";
}

// Reads the whole file `name` into `bytes`. Reports and returns false when it cannot be
// opened or read, or is larger than any file of its kind.
bool ReadInputBytes(Host& platform, const char* name, InputKind kind, std::vector<uint8_t>& bytes) {
  uint64_t size = 0;
  switch (ReadWholeFile(platform, name, LargestFileOfKind(kind), bytes, size)) {
    case WholeFileResult::Read:
      return true;
    case WholeFileResult::CantOpen:
      PrintError(platform, "%s: can't open %s\n", kImageProgram, name);
      return false;
    case WholeFileResult::TooLarge:
      PrintError(platform, "%s: %s: too large for %s (%llu bytes); left out\n", kImageProgram, name,
                 KindName(kind), static_cast<unsigned long long>(size));
      return false;
    default:
      PrintError(platform, "%s: can't read %s\n", kImageProgram, name);
      return false;
  }
}

void AddFiles(Host& platform, const char* input, InputKind kind, ImageContents& contents) {
  std::vector<uint8_t> bytes;
  if (!ReadInputBytes(platform, input, kind, bytes)) {
    ++contents.leftOut;
    return;
  }
  std::vector<TrdosFile> files;
  const int result = ReadTrdosFiles(kind, bytes.data(), bytes.size(), files);
  if (result != kTrdosOk) {
    PrintError(platform, "%s: %s: %s; left out\n", kImageProgram, input, TrdosErrorMessage(result));
    ++contents.leftOut;
    return;
  }
  for (TrdosFile& file : files) AddToImage(platform, contents, std::move(file), input);
}

}  // namespace

void AddInput(Host& platform, const char* input, ImageContents& contents) {
  if (HasExtension(input, ".scl"))
    return AddFiles(platform, input, InputKind::SclContainer, contents);
  if (HasExtension(input, ".trd")) return AddFiles(platform, input, InputKind::TrdImage, contents);
  if (ModeFromExtension(input, std::strlen(input)) != ArchiveMode::Unresolved) {
    return AddArchive(platform, input, contents);
  }
  // A file of exactly that name is a Hobeta file; otherwise the name is an archive's, given
  // without its extension.
  FileHandle file;
  if (OpenExistingFile(platform, input, file)) {
    CloseFile(platform, file);
    return AddFiles(platform, input, InputKind::Hobeta, contents);
  }
  AddArchive(platform, input, contents);
}

}  // namespace morvex
