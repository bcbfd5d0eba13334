// output_file.cc: the file an entry becomes: its bytes, its free name and its writing.
#include <cstring>

#include "frontend/session.h"
#include "platform/platform.h"

namespace morvex {
namespace {

constexpr char kForbiddenNameChars[] = "\\/:*?\"<>| .,+=[];";
constexpr char kSuffixes[] = "0123456789abcdefghijklmnopqrstuvwxyz";

char Allowed(char c) { return std::strchr(kForbiddenNameChars, c) != nullptr ? '_' : c; }

}  // namespace

OutputNameResult MakeOutputName(Session& session) {
  char* name = session.outputName;
  const char* display = session.entry.displayName;
  int length = 8;
  while (length > 1 && display[length - 1] == ' ') --length;
  for (int i = 0; i < length; ++i) name[i] = Allowed(display[i]);
  name[length] = '.';
  name[length + 1] = '$';
  name[length + 2] = Allowed(display[9]);
  name[length + 3] = '\0';
  if (!NameIsTaken(session.host, name)) return kOutputNameFree;
  for (const char* suffix = kSuffixes; *suffix != '\0'; ++suffix) {
    name[length + 3] = *suffix;
    name[length + 4] = '\0';
    if (!NameIsTaken(session.host, name)) return kOutputNameFree;
  }
  return kOutputNameTaken;
}

EntryData DataToWrite(const Session& session) {
  const EntryInfo& entry = session.entry;
  EntryData data;
  if (entry.method == kStored) {
    // What the CRC covered, and beyond it what the reader put there for this entry.
    uint32_t supplied =
        entry.packedSize > entry.unpackedSize ? entry.packedSize : entry.unpackedSize;
    if (supplied > kInputBufferSize) supplied = kInputBufferSize;
    data.bytes = session.inputBuffer;
    data.count = supplied;
  } else {
    data.bytes = session.outputBuffer;
    data.count = session.explode.outputCount;
  }
  if (data.count > entry.sectorBytes) data.count = entry.sectorBytes;
  return data;
}

uint32_t HobetaFileSize(const EntryInfo& entry) { return kHobetaHeaderSize + entry.sectorBytes; }

void CopyHobetaFile(const Session& session, uint8_t* destination) {
  std::memcpy(destination, session.entry.outputHeader.bytes, kHobetaHeaderSize);
  const EntryData data = DataToWrite(session);
  uint8_t* sectors = destination + kHobetaHeaderSize;
  if (data.count > 0) std::memcpy(sectors, data.bytes, data.count);
  std::memset(sectors + data.count, 0, session.entry.sectorBytes - data.count);
}

FatalError WriteOutputFile(Session& session) {
  Host& platform = session.host;
  FileHandle file;
  if (!CreateNewFile(platform, session.outputName, file)) return kCantCreate;
  const EntryData data = DataToWrite(session);
  bool written = WriteFile(platform, file, session.entry.outputHeader.bytes, kHobetaHeaderSize) &&
                 WriteFile(platform, file, data.bytes, data.count);
  static constexpr uint8_t kZeros[kSectorSize] = {};
  for (uint32_t rest = session.entry.sectorBytes - data.count; written && rest > 0;) {
    const uint32_t n = rest < kSectorSize ? rest : kSectorSize;
    written = WriteFile(platform, file, kZeros, n);
    rest -= n;
  }
  // A file that did not reach the disk whole is not left behind as if it had.
  const bool closed = CloseFile(platform, file);
  if (written && closed) return kNoFatalError;
  RemoveFile(platform, session.outputName);
  return kCantCreate;
}

}  // namespace morvex
