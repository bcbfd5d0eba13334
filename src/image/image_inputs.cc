// image_inputs.cc: the inputs of morvex-image, told apart and read.
#include "image/image_inputs.h"

#include <cstring>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "frontend/command_line.h"
#include "image/archive_input.h"
#include "image/image_command_line.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/trd_image.h"

namespace morvex {
namespace {

enum class InputKind { Hobeta, Scl, Trd };

// The largest file each kind can be: a Hobeta file of 255 sectors; an .scl container of 255
// files of 255 sectors; a .trd image. Anything larger is refused before it is read.
constexpr uint64_t kMaxHobetaSize = kHobetaHeaderSize + 255 * kTrdosSectorSize;
constexpr uint64_t kMaxSclSize =
    kSclSignatureSize + 1 + 255 * (kSclCatalogueEntrySize + 255 * kTrdosSectorSize) + 4;

const char* KindName(InputKind kind) {
  switch (kind) {
    case InputKind::Hobeta:
      return "a Hobeta file";
    case InputKind::Scl:
      return "an .scl container";
    case InputKind::Trd:
      return "a .trd image";
  }
  return "";
}

uint64_t MaxSize(InputKind kind) {
  switch (kind) {
    case InputKind::Hobeta:
      return kMaxHobetaSize;
    case InputKind::Scl:
      return kMaxSclSize;
    case InputKind::Trd:
      return kTrdImageSize;
  }
  return 0;
}

// Reads the whole file `name` into `bytes`. Reports and returns false when it cannot be
// opened or read, or is larger than any file of its kind.
bool ReadWholeFile(Host& platform, const char* name, InputKind kind, std::vector<uint8_t>& bytes) {
  FileHandle file;
  if (!OpenExistingFile(platform, name, file)) {
    PrintError(platform, "%s: can't open %s\n", kImageProgram, name);
    return false;
  }
  uint64_t size = 0;
  bool ok = GetFileSize(platform, file, size);
  if (ok && size > MaxSize(kind)) {
    PrintError(platform, "%s: %s: too large for %s (%llu bytes); left out\n", kImageProgram, name,
               KindName(kind), static_cast<unsigned long long>(size));
    CloseFile(platform, file);
    return false;
  }
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    ok = ReadFile(platform, file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  }
  CloseFile(platform, file);
  if (!ok) PrintError(platform, "%s: can't read %s\n", kImageProgram, name);
  return ok;
}

void AddFiles(Host& platform, const char* input, InputKind kind, ImageContents& contents) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(platform, input, kind, bytes)) {
    ++contents.leftOut;
    return;
  }
  std::vector<TrdosFile> files;
  int result = kTrdosOk;
  if (kind == InputKind::Hobeta) {
    TrdosFile file;
    result = ReadHobetaFile(bytes.data(), bytes.size(), file);
    if (result == kTrdosOk) files.push_back(std::move(file));
  } else if (kind == InputKind::Scl) {
    result = ReadSclContainer(bytes.data(), bytes.size(), files);
  } else {
    TrdDiskInfo info;
    result = ReadTrdImage(bytes.data(), bytes.size(), files, info);
  }
  if (result != kTrdosOk) {
    PrintError(platform, "%s: %s: %s; left out\n", kImageProgram, input, TrdosErrorMessage(result));
    ++contents.leftOut;
    return;
  }
  for (TrdosFile& file : files) AddToImage(platform, contents, std::move(file), input);
}

}  // namespace

void AddInput(Host& platform, const char* input, ImageContents& contents) {
  if (HasExtension(input, ".scl")) return AddFiles(platform, input, InputKind::Scl, contents);
  if (HasExtension(input, ".trd")) return AddFiles(platform, input, InputKind::Trd, contents);
  // An archive's own volumes are Hobeta files like any other when they are to go on as they are.
  if (contents.asIs) return AddFiles(platform, input, InputKind::Hobeta, contents);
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
