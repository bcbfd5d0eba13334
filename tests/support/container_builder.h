// container_builder.h: containers written in memory by libarchive, for the tests of what reads
// them: zip, 7z, tar (plain and compressed), iso, and single compressed files, with members
// named in any bytes, links and folders.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace morvex::testing {

// True when this build can write containers (it has libarchive).
bool ContainerWritingBuilt();

enum class ContainerFormat {
  Zip,       // stored members, names flagged UTF-8 unless utf8Flag is false
  SevenZip,  // names as UTF-16, converted from the bytes given (which must then be UTF-8)
  Tar,       // ustar, names as given
  TarGzip,
  TarBzip2,
  TarXz,
  Iso,   // ISO 9660 with Rock Ridge names
  Gzip,  // a single compressed file: the one member's bytes
  Bzip2,
  Xz,
};

struct BuiltMember {
  std::string name;  // the bytes stored as the name
  std::vector<uint8_t> bytes;
  bool folder = false;
  std::string linkTo;                // non-empty: a symbolic link to this
  uint64_t statedSize = UINT64_MAX;  // a size the header states other than the real one (tar)
};

inline BuiltMember FileMember(std::string name, std::vector<uint8_t> bytes) {
  BuiltMember member;
  member.name = std::move(name);
  member.bytes = std::move(bytes);
  return member;
}
inline BuiltMember FolderMember(std::string name) {
  BuiltMember member;
  member.name = std::move(name);
  member.folder = true;
  return member;
}
inline BuiltMember LinkMember(std::string name, std::string to) {
  BuiltMember member;
  member.name = std::move(name);
  member.linkTo = std::move(to);
  return member;
}

// The container of `members` in `format`. With `utf8Flag` false, zip names are written without
// the flag that says UTF-8 (as DOS tools wrote them). Empty when it could not be written.
std::vector<uint8_t> BuildContainer(ContainerFormat format, const std::vector<BuiltMember>& members,
                                    bool utf8Flag = true);

}  // namespace morvex::testing
