// output_file.cc: the file an entry becomes: its bytes, its free name and its writing.
#include <cstring>

#include "archive/archive_name.h"
#include "frontend/session.h"
#include "platform/platform.h"

namespace morvex {
namespace {

constexpr char kForbiddenNameChars[] = "\\/:*?\"<>| .,+=[];";

// The entry's display name already shows bytes below 0x20 and above 0x7F as '?', which is
// forbidden here too; DEL (0x7F), which the console keeps, is no character of a file name
// either (FAT refuses it), so it becomes '_' as well. Every program and the C interface name
// files by this one rule.
char Allowed(char c) {
  return c == '\x7F' || std::strchr(kForbiddenNameChars, c) != nullptr ? '_' : c;
}

// True when `name` is one the archive's own volumes go by (NAME.$Z, or NAME.$Z0 to NAME.$Z9,
// in either case) and the archive lies in the current folder. A file written under such a name
// would be read as a volume of the archive itself: it would shadow the archive in later runs,
// or be opened as its next volume in this one.
bool IsOwnVolumeHere(Session& session, const char* name) {
  const char* archive = session.stream.archiveName;
  return IsArchiveOwnName(archive, name) && IsInCurrentFolder(session.host, archive);
}

bool Taken(Session& session, const char* name) {
  return NameIsTaken(session.host, name) || IsOwnVolumeHere(session, name);
}

}  // namespace

std::size_t WriteEntryFileName(const char* displayName, FileNameForm form, char* name) {
  std::size_t length = 8;
  while (length > 1 && displayName[length - 1] == ' ') --length;
  for (std::size_t i = 0; i < length; ++i) name[i] = Allowed(displayName[i]);
  name[length++] = '.';
  if (form == FileNameForm::Hobeta) name[length++] = '$';
  name[length++] = Allowed(displayName[9]);
  name[length] = '\0';
  return length;
}

std::string EntryFileName(const char* displayName, FileNameForm form) {
  char name[kEntryFileNameSize];
  return std::string(name, WriteEntryFileName(displayName, form, name));
}

OutputNameResult MakeOutputName(Session& session) {
  char* name = session.outputName;
  const char* display = session.entry.displayName;
  std::size_t length = WriteEntryFileName(display, FileNameForm::Hobeta, name);
  // Where a name like CON.$C is a device, it gets '_' after its base (a device's base has at
  // most seven characters, so the name still fits): CON_.$C; then the candidates as usual.
  if (NameIsDevice(session.host, name)) {
    std::memmove(name + length - 2, name + length - 3, 4);
    name[length - 3] = '_';
    ++length;
  }
  if (!Taken(session, name)) return kOutputNameFree;
  for (const char* suffix = kOutputNameSuffixes; *suffix != '\0'; ++suffix) {
    name[length] = *suffix;
    name[length + 1] = '\0';
    if (!Taken(session, name)) return kOutputNameFree;
  }
  return kOutputNameTaken;
}

EntryData DataToWrite(const Session& session) {
  return ExtractedFileData(session.entry, session.inputBuffer, session.outputBuffer,
                           session.explode.outputCount);
}

uint32_t HobetaFileSize(const EntryInfo& entry) { return ExtractedFileSize(entry); }

void CopyHobetaFile(const Session& session, uint8_t* destination) {
  CopyExtractedFile(session.entry, DataToWrite(session), destination);
}

FatalError WriteOutputFile(Session& session) {
  Host& host = session.host;
  FileHandle file;
  if (!CreateNewFile(host, session.outputName, file)) return kCantCreate;
  const EntryData data = DataToWrite(session);
  bool written = WriteFile(host, file, session.entry.outputHeader.bytes, kHobetaHeaderSize) &&
                 WriteFile(host, file, data.bytes, data.count);
  static constexpr uint8_t kZeros[kSectorSize] = {};
  for (uint32_t rest = session.entry.sectorBytes - data.count; written && rest > 0;) {
    const uint32_t n = rest < kSectorSize ? rest : kSectorSize;
    written = WriteFile(host, file, kZeros, n);
    rest -= n;
  }
  // A file that did not reach the disk whole is not left behind as if it had.
  const bool closed = CloseFile(host, file);
  if (written && closed) return kNoFatalError;
  RemoveFile(host, session.outputName);
  return kCantCreate;
}

}  // namespace morvex
