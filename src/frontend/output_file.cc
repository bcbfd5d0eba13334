// output_file.cc: output names and extracted files.
#include "frontend/output_file.h"

#include <cstring>

#include "archive/fatal_error.h"

namespace morvex {
namespace {

constexpr char kForbiddenNameChars[] = "\\/:*?\"<>| .,+=[];";
constexpr char kSuffixes[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The entry's display name already shows bytes below 0x20 and above 0x7F as '?', which is
// forbidden here too; DEL (0x7F), which the console keeps, is no character of a file name
// either (FAT refuses it), so it becomes '_' as well.
char Allowed(char c) {
  return c == '\x7F' || std::strchr(kForbiddenNameChars, c) != nullptr ? '_' : c;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// True when `name` is one the archive's own volumes go by (NAME.$Z, or NAME.$Z0 to NAME.$Z9,
// in either case) and the archive lies in the current folder. A file written under such a name
// would be read as a volume of the archive itself: it would shadow the archive in later runs,
// or be opened as its next volume in this one.
bool IsArchiveOwnName(RunState& run, const char* name) {
  const char* archive = run.stream.archiveName;
  const char* slash = std::strrchr(archive, '/');
  const char* file = slash != nullptr ? slash + 1 : archive;
  std::size_t base = std::strlen(file);  // the file name without ".$Z" and its digit
  if (base >= 1 && file[base - 1] >= '0' && file[base - 1] <= '9') --base;
  if (base < 3 || file[base - 3] != '.' || file[base - 2] != '$' || Lower(file[base - 1]) != 'z') {
    return false;
  }
  base -= 3;
  const std::size_t length = std::strlen(name);
  if (length != base + 3 && length != base + 4) return false;
  for (std::size_t i = 0; i < base; ++i) {
    if (Lower(name[i]) != Lower(file[i])) return false;
  }
  if (name[base] != '.' || name[base + 1] != '$' || Lower(name[base + 2]) != 'z') return false;
  if (length == base + 4 && (name[base + 3] < '0' || name[base + 3] > '9')) return false;
  return IsInCurrentFolder(run.platform, archive);
}

bool Taken(RunState& run, const char* name) {
  return NameIsTaken(run.platform, name) || IsArchiveOwnName(run, name);
}

}  // namespace

int MakeOutputName(RunState& run) {
  char* name = run.outputName;
  const char* display = run.entry.displayName;
  int length = 8;
  while (length > 1 && display[length - 1] == ' ') --length;
  for (int i = 0; i < length; ++i) name[i] = Allowed(display[i]);
  name[length] = '.';
  name[length + 1] = '$';
  name[length + 2] = Allowed(display[9]);
  name[length + 3] = '\0';
  if (!Taken(run, name)) return 0;
  for (const char* suffix = kSuffixes; *suffix != '\0'; ++suffix) {
    name[length + 3] = *suffix;
    name[length + 4] = '\0';
    if (!Taken(run, name)) return 0;
  }
  return 1;
}

EntryData DataToWrite(const RunState& run) {
  return ExtractedFileData(run.entry, run.inputBuffer, run.outputBuffer, run.explode.outputCount);
}

int WriteOutputFile(RunState& run) {
  Host& platform = run.platform;
  FileHandle file;
  if (!CreateNewFile(platform, run.outputName, file)) return kCantCreate;
  const EntryData data = DataToWrite(run);
  bool written = WriteFile(platform, file, run.entry.outputHeader.bytes, kHobetaHeaderSize) &&
                 WriteFile(platform, file, data.bytes, data.count);
  static constexpr uint8_t kZeros[kSectorSize] = {};
  for (uint32_t rest = run.entry.sectorBytes - data.count; written && rest > 0;) {
    const uint32_t n = rest < kSectorSize ? rest : kSectorSize;
    written = WriteFile(platform, file, kZeros, n);
    rest -= n;
  }
  // A file that did not reach the disk whole is not left behind as if it had.
  const bool closed = CloseFile(platform, file);
  if (written && closed) return 0;
  RemoveFile(platform, run.outputName);
  return kCantCreate;
}

}  // namespace morvex
