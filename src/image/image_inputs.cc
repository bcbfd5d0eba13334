// image_inputs.cc: the inputs of morvex-image, told apart and read.
#include "image/image_inputs.h"

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_name.h"
#include "archive/hobeta_header.h"
#include "image/archive_input.h"
#include "image/image_command_line.h"
#include "platform/container_reader.h"
#include "platform/whole_file.h"
#include "trdos/input_kind.h"
#include "trdos/td0_set.h"

namespace morvex {
namespace {

// The largest file that any kind may be: a file is read before its content says its kind.
uint64_t LargestInput() {
  uint64_t largest = 0;
  for (const InputKindRow& row : InputKindRows()) {
    if (row.kind != InputKind::Raw && row.largestSize > largest) largest = row.largestSize;
  }
  return largest;
}

// Reads the whole file `name` into `bytes`. Reports and returns false when it cannot be
// opened or read, or is larger than any file of a kind.
bool ReadInputBytes(Host& host, const char* name, std::vector<uint8_t>& bytes,
                    ImageContents& contents) {
  uint64_t size = 0;
  switch (ReadWholeFile(host, name, LargestInput(), bytes, size)) {
    case WholeFileResult::Read:
      return true;
    case WholeFileResult::CantOpen:
      NoteMessage(contents, "can't open " + std::string(name));
      return false;
    case WholeFileResult::TooLarge:
      NoteMessage(contents, std::string(name) + ": too large for any kind of input (" +
                                std::to_string(size) + " bytes); left out");
      return false;
    default:
      NoteMessage(contents, "can't read " + std::string(name));
      return false;
  }
}

// Reads the files of a disk image of `kind`: its whole live files, the others named and left
// out; its label offered.
int ReadDiskFiles(const char* input, InputKind kind, const std::vector<uint8_t>& bytes,
                  std::vector<TrdosFile>& files, InputReading& reading, ImageContents& contents) {
  DiskCatalogue catalogue;
  const int result = ReadImageCatalogue(kind, bytes.data(), bytes.size(), catalogue);
  if (result != kTrdosOk) return result;
  reading.notes.insert(reading.notes.end(), catalogue.notes.begin(), catalogue.notes.end());
  if (catalogue.hasDiskInfo && !contents.haveTrdLabel) {
    contents.haveTrdLabel = true;
    contents.trdLabel = catalogue.info.label;
  }
  TakeWholeFiles(catalogue, files, reading.leftOut);
  for (const std::string& file : reading.leftOut) {
    NoteMessage(contents, std::string(input) + ": " + file + "; left out");
    ++contents.leftOut;
  }
  return kTrdosOk;
}

// Adds the files of `bytes`, the whole of the input `input` whose name says `byName` (Raw:
// nothing), read as the kind its content shows.
void AddFileBytes(Host& host, const char* input, InputKind byName, std::vector<uint8_t>& bytes,
                  ImageContents& contents) {
  const InputKind kind = KindToRead(byName, bytes.data(), bytes.size(), bytes.size());
  if (kind == InputKind::Raw) {
    NoteMessage(contents, std::string(input) +
                              ": not a Hobeta file (its first 17 bytes are no Hobeta header "
                              "that agrees with its size), nor a tape, image or archive; raw "
                              "data go into an archive with morvex-pack; left out");
    ++contents.leftOut;
    return;
  }
  if (byName != InputKind::Raw && kind != byName) {
    NoteMessage(contents, "warning: " + std::string(input) + ": " + ReadAsNote(byName, kind));
  }
  if (bytes.size() > LargestFileOfKind(kind)) {
    NoteMessage(contents, std::string(input) + ": too large for " + RowOf(kind).description + " (" +
                              std::to_string(bytes.size()) + " bytes); left out");
    ++contents.leftOut;
    return;
  }
  if (kind == InputKind::Td0Image) {
    std::vector<std::string> setNotes;
    (void)JoinTd0Continuations(host, input, bytes, setNotes);
    for (const std::string& note : setNotes) {
      NoteMessage(contents, "warning: " + std::string(input) + ": " + note);
    }
  }
  std::vector<TrdosFile> files;
  InputReading reading;
  reading.ignoreChecksum = contents.ignoreChecksum;
  const int result = IsDiskKind(kind)
                         ? ReadDiskFiles(input, kind, bytes, files, reading, contents)
                         : ReadTrdosFiles(kind, bytes.data(), bytes.size(), files, reading);
  std::vector<uint8_t>().swap(bytes);
  for (const std::string& note : reading.notes) {
    NoteMessage(contents, "warning: " + std::string(input) + ": " + note);
  }
  if (result != kTrdosOk) {
    const bool checksum = result == kHobetaBadChecksum || result == kTapeBadChecksum;
    NoteMessage(contents, std::string(input) + ": " + TrdosErrorMessage(result) +
                              (checksum ? " (--ignore-checksum takes it)" : "") + "; left out");
    ++contents.leftOut;
    return;
  }
  for (TrdosFile& file : files) {
    AddToImage(host, contents, std::move(file), input);
    if (contents.limitPassed) return;
  }
}

// Reads the file `input`, whose name says `byName` (Raw: nothing), as the kind its content
// shows, and adds its files.
void AddFiles(Host& host, const char* input, InputKind byName, ImageContents& contents) {
  std::vector<uint8_t> bytes;
  if (!ReadInputBytes(host, input, bytes, contents)) {
    ++contents.leftOut;
    return;
  }
  AddFileBytes(host, input, byName, bytes, contents);
}

// A container (a zip, a 7z, a tar, ... or a single gzipped image): the members whose names say
// an image, a tape or a Hobeta file are inputs, in the order stored, each shown as
// CONTAINER/MEMBER (archive volumes only with --as-is); the others are passed over unread.
void AddContainer(Host& host, const char* input, ImageContents& contents) {
  ContainerOptions options;
  if (ContainerNameOf(input) == ContainerName::SingleStream) {
    options.singleMemberName = SingleMemberName(input);
  }
  ContainerReader reader;
  std::string error;
  if (!OpenContainerFile(host, input, options, reader, error)) {
    NoteMessage(contents, "can't read " + std::string(input) + ": " + error);
    ++contents.leftOut;
    return;
  }
  ContainerMember member;
  for (;;) {
    const NextMemberResult next = NextMember(reader, member);
    if (next == NextMemberResult::End) break;
    if (next == NextMemberResult::Broken) {
      NoteMessage(contents, "can't read " + std::string(input) + " on: " + ContainerError(reader));
      ++contents.leftOut;
      break;
    }
    const InputKind byName = KindOfName(member.name.c_str());
    if (member.type != MemberType::File || byName == InputKind::Raw) continue;
    const std::string shown = std::string(input) + "/" + member.name;
    if (!contents.asIs && ModeFromExtension(member.name) != ArchiveMode::Unresolved) {
      // Its entries would need the rest of its set, which a container need not hold in order.
      NoteMessage(contents, shown +
                                ": an archive inside a container goes on as it is, with "
                                "--as-is; left out");
      ++contents.leftOut;
      continue;
    }
    std::vector<uint8_t> bytes;
    switch (ReadMember(reader, LargestInput(), bytes)) {
      case MemberReadResult::Read:
        AddFileBytes(host, shown.c_str(), byName, bytes, contents);
        break;
      case MemberReadResult::TooLarge:
        NoteMessage(contents, shown + ": too large for any kind of input; left out");
        ++contents.leftOut;
        break;
      case MemberReadResult::Encrypted:
        NoteMessage(contents, shown + ": an encrypted member; left out");
        ++contents.leftOut;
        break;
      case MemberReadResult::Broken:
        NoteMessage(contents, "can't read " + shown + ": " + ContainerError(reader));
        ++contents.leftOut;
        break;
    }
    if (contents.limitPassed) break;
  }
}

// With --as-is, an archive given by its name alone: its files NAME.$Z, or NAME.$Z0 and the
// volumes after it, go on as the Hobeta files they are. Returns false when there are none.
bool AddVolumesAsTheyAre(Host& host, const char* input, ImageContents& contents) {
  const std::string single = std::string(input) + ".$Z";
  if (NameIsTaken(host, single.c_str())) {
    AddFiles(host, single.c_str(), InputKind::Hobeta, contents);
    return true;
  }
  bool found = false;
  for (char digit = '0'; digit <= '9' && !contents.limitPassed; ++digit) {
    const std::string volume = single + digit;
    if (!NameIsTaken(host, volume.c_str())) break;
    AddFiles(host, volume.c_str(), InputKind::Hobeta, contents);
    found = true;
  }
  return found;
}

}  // namespace

void AddInput(Host& host, const char* input, ImageContents& contents) {
  if (contents.limitPassed) return;
  if (ContainerNameOf(input) != ContainerName::None) return AddContainer(host, input, contents);
  const InputKind byName = KindOfName(input);
  if (byName != InputKind::Raw && byName != InputKind::Hobeta) {
    return AddFiles(host, input, byName, contents);
  }
  FileHandle file;
  const bool isFile = OpenExistingFile(host, input, file);
  if (isFile) CloseFile(host, file);
  // An archive's own volumes are Hobeta files like any other when they are to go on as they are.
  if (contents.asIs) {
    if (isFile) return AddFiles(host, input, InputKind::Hobeta, contents);
    if (AddVolumesAsTheyAre(host, input, contents)) return;
    NoteMessage(contents, "can't open " + std::string(input) + ": no such file, nor an archive " +
                              input + ".$Z or " + input + ".$Z0");
    ++contents.leftOut;
    return;
  }
  if (ModeFromExtension(input, std::strlen(input)) != ArchiveMode::Unresolved) {
    return AddArchive(host, input, contents);
  }
  // A file of exactly that name is a Hobeta file (by its name or its content); otherwise the
  // name is an archive's, given without its extension.
  if (isFile) {
    return AddFiles(host, input, byName, contents);
  }
  AddArchive(host, input, contents);
}

}  // namespace morvex
