// input_files.cc: loading and recognising the packer's inputs.
#include "packer/input_files.h"

#include <algorithm>

#include "archive/archive_name.h"
#include "platform/container_reader.h"
#include "platform/whole_file.h"
#include "trdos/td0_set.h"

namespace morvex {
namespace {

// Nothing the packer reads is larger than a disk image; a larger file is refused before it is
// read into memory.
constexpr uint64_t kLargestInput = 4 * 1024 * 1024;

// Where the Spectrum's screen memory begins: a ".scr" file is loaded there.
constexpr uint16_t kScreenStart = 16384;

// Reads the whole file. Returns 0, or 1 with `message` set.
int LoadFile(Host& host, const std::string& path, std::vector<uint8_t>& bytes,
             std::string& message) {
  uint64_t size = 0;
  switch (ReadWholeFile(host, path.c_str(), kLargestInput, bytes, size)) {
    case WholeFileResult::Read:
      return 0;
    case WholeFileResult::CantOpen:
      message = "cannot open it";
      break;
    case WholeFileResult::CantTellSize:
      message = "cannot tell its size";
      break;
    case WholeFileResult::TooLarge:
      message = "too large: " + std::to_string(size) + " bytes";
      break;
    case WholeFileResult::CantRead:
      message = "cannot read it";
      break;
  }
  return 1;
}

// The values of a raw file: those given, else what its extension says of it.
RawFileValues ValuesOfRawFile(const std::string& path, const RawFileValues& given) {
  RawFileValues values = given;
  if (HasExtension(path, "bas") && !given.typeGiven) values.type = 'B';
  if (HasExtension(path, "scr") && !given.startGiven) values.start = kScreenStart;
  return values;
}

}  // namespace

InputKind KindOfInput(const std::string& path) { return KindOfName(path.c_str()); }

std::array<uint8_t, kTrdosNameSize> RawFileName(const std::string& path) {
  std::string base(FileNameOf(path));
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  std::array<uint8_t, kTrdosNameSize> name;
  name.fill(' ');
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), name.size()), name.begin());
  return name;
}

namespace {

// Appends the TR-DOS files of `bytes`, the whole of the input `path`, as ReadInputFile does.
// `disk` is the host where `path` is a file (its .td0 continuations lie beside it), null for a
// container's member.
int ReadInputBytes(Host* disk, const std::string& path, std::vector<uint8_t>& bytes,
                   const RawFileValues& given, InputReading& reading, std::vector<TrdosFile>& files,
                   std::string& message) {
  const InputKind byName = KindOfInput(path);
  const InputKind kind = KindToRead(byName, bytes.data(), bytes.size(), bytes.size());
  if (kind == InputKind::Td0Image && disk != nullptr) {
    (void)JoinTd0Continuations(*disk, path, bytes, reading.notes);
  }
  if (kind != InputKind::Raw) {
    const std::string readAs = ReadAsNote(byName, kind);
    if (!readAs.empty() && byName != InputKind::Raw)
      reading.notes.insert(reading.notes.begin(), readAs);
    const int result = ReadTrdosFiles(kind, bytes.data(), bytes.size(), files, reading);
    if (result == kTrdosOk && reading.leftOut.empty()) return 0;
    if (result == kTrdosOk) {
      // An archive holds whole files: a disk file that lost sectors is not packed as if whole.
      message = reading.leftOut.front() + "; only whole files are packed";
      if (reading.leftOut.size() > 1) {
        message += " (and " + std::to_string(reading.leftOut.size() - 1) + " more such files)";
      }
      return 1;
    }
    message = TrdosErrorMessage(result);
    if (result == kHobetaBadChecksum || result == kTapeBadChecksum) {
      message += " (--ignore-checksum takes it)";
    }
    return 1;
  }
  const RawFileValues raw = ValuesOfRawFile(path, given);
  const bool basic = raw.type == 'B';
  const uint32_t largest = basic ? kMaxFileBytes - kBasicTrailerSize : kMaxFileBytes;
  if (bytes.size() > largest) {
    message = "too large for an archive entry: " + std::to_string(bytes.size()) +
              " bytes (at most " + std::to_string(largest) +
              (basic ? ", with the four bytes after a BASIC program)" : ")");
    return 1;
  }
  const auto size = static_cast<uint32_t>(bytes.size());
  if (basic) {
    // A program (and its variables) as it comes from a tape or an emulator: the trailer that
    // TR-DOS keeps after it is made here.
    if (raw.startGiven && raw.start > size) {
      message = "the program's length (-s " + std::to_string(raw.start) +
                ") is more than the file's " + std::to_string(size) + " bytes";
      return 1;
    }
    files.push_back(MakeBasicFile(RawFileName(path), bytes.data(), size,
                                  raw.startGiven ? raw.start : size,
                                  raw.autostartGiven ? raw.autostart : -1));
    return 0;
  }
  TrdosFile file;
  file.name = RawFileName(path);
  file.type = raw.type;
  file.length = static_cast<uint16_t>(size);
  file.start = raw.start;
  file.sectors = static_cast<uint8_t>((size + kSectorSize - 1) / kSectorSize);
  file.data = std::move(bytes);
  file.data.resize(std::size_t{file.sectors} * kSectorSize, 0);
  files.push_back(std::move(file));
  return 0;
}

// The file members of a container, read in one pass in the order stored, each an input of its
// own under its member name.
int ReadContainer(Host& host, const std::string& path, const RawFileValues& given,
                  InputReading& reading, std::vector<TrdosFile>& files, std::string& message) {
  ContainerOptions options;
  if (ContainerNameOf(path) == ContainerName::SingleStream) {
    options.singleMemberName = SingleMemberName(path);
  }
  ContainerReader reader;
  if (!OpenContainerFile(host, path.c_str(), options, reader, message)) return 1;
  ContainerMember member;
  for (;;) {
    const NextMemberResult next = NextMember(reader, member);
    if (next == NextMemberResult::End) return 0;
    if (next == NextMemberResult::Broken) {
      message = ContainerError(reader);
      return 1;
    }
    if (member.type != MemberType::File) continue;
    std::vector<uint8_t> bytes;
    switch (ReadMember(reader, kLargestInput, bytes)) {
      case MemberReadResult::Read:
        break;
      case MemberReadResult::TooLarge:
        message = member.name + ": too large";
        return 1;
      case MemberReadResult::Encrypted:
        message = member.name + ": an encrypted member";
        return 1;
      case MemberReadResult::Broken:
        message = member.name + ": " + ContainerError(reader);
        return 1;
    }
    if (ReadInputBytes(nullptr, member.name, bytes, given, reading, files, message) != 0) {
      message = member.name + ": " + message;
      return 1;
    }
  }
}

}  // namespace

int ReadInputFile(Host& host, const std::string& path, const RawFileValues& given,
                  InputReading& reading, std::vector<TrdosFile>& files, std::string& message) {
  if (ContainerNameOf(path) != ContainerName::None) {
    return ReadContainer(host, path, given, reading, files, message);
  }
  std::vector<uint8_t> bytes;
  if (LoadFile(host, path, bytes, message) != 0) return 1;
  return ReadInputBytes(&host, path, bytes, given, reading, files, message);
}

}  // namespace morvex
