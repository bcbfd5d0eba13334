// output_file.cc: output names and extracted files.
#include "frontend/output_file.h"

#include <cstring>

#include "archive/fatal_error.h"

namespace morvex {
namespace {

constexpr char kForbiddenNameChars[] = "\\/:*?\"<>| .,+=[];";
constexpr char kSuffixes[] = "0123456789abcdefghijklmnopqrstuvwxyz";

char Allowed(char c) { return std::strchr(kForbiddenNameChars, c) != nullptr ? '_' : c; }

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
  if (!NameIsTaken(run.platform, name)) return 0;
  for (const char* suffix = kSuffixes; *suffix != '\0'; ++suffix) {
    name[length + 3] = *suffix;
    name[length + 4] = '\0';
    if (!NameIsTaken(run.platform, name)) return 0;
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
