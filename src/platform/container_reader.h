// container_reader.h: the members of a container file (zip, 7z, rar, tar plain or compressed with
// gzip, bzip2 or xz, lha/lzh, cab, iso, and a single gzip, bzip2 or xz file) read in one pass, in
// the order they are stored: each member's name, kind and size, then its bytes or nothing. Which
// members matter and what their bytes hold is left to the reader's caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace morvex {

struct ContainerOptions {
  // The charset of names that say none of their own: zip names without the UTF-8 flag (CP437
  // when empty), and names of other containers that are not valid UTF-8 (read as CP437 when
  // empty, so that every byte stays a character of its own).
  std::string nameCharset;
  // A single compressed file (NAME.gz, NAME.bz2, NAME.xz): its one member takes this name.
  // Empty: the file is a container of members.
  std::string singleMemberName;
};

enum class MemberType : uint8_t {
  File,
  Folder,
  Link,   // a symbolic or hard link: never followed, its target never read
  Other,  // a device, a pipe, a socket
};

struct ContainerMember {
  std::string name;     // as UTF-8, '/'-separated, as stored otherwise (no clean-up)
  std::string rawName;  // the stored bytes, when they were not valid UTF-8 and were converted
  MemberType type = MemberType::File;
  bool sizeKnown = false;
  uint64_t size = 0;  // the unpacked size the container states, when sizeKnown
  bool encrypted = false;
};

enum class NextMemberResult : uint8_t {
  Member,  // `member` describes the next one
  End,     // no member follows
  Broken,  // the container cannot be read on (its error says why)
};

enum class MemberReadResult : uint8_t {
  Read,
  TooLarge,   // more bytes than the limit: what was read is dropped
  Encrypted,  // the member's data is encrypted
  Broken,     // its data does not unpack (the container's error says why)
};

struct ContainerState;

// An open container; `state` is null while nothing is open.
struct ContainerReader {
  std::unique_ptr<ContainerState> state;
  ContainerReader();
  ~ContainerReader();
  ContainerReader(ContainerReader&&) noexcept;
  ContainerReader& operator=(ContainerReader&&) noexcept;
};

// True when this build reads containers at all.
[[nodiscard]] bool ContainerSupportBuilt();

// True when `charset` can be given as ContainerOptions::nameCharset.
[[nodiscard]] bool NameCharsetKnown(const std::string& charset);

// Opens the container file `name` through `host` (one open, read from start to end, with a
// seek where the format keeps its directory at the end). Returns true, or false with `error`
// saying why (not a container that this build reads, or a file that does not open).
[[nodiscard]] bool OpenContainerFile(Host& host, const char* name, const ContainerOptions& options,
                                     ContainerReader& reader, std::string& error);

// Opens a container held in memory; `bytes` must outlive the reader. As OpenContainerFile.
[[nodiscard]] bool OpenContainerMemory(const uint8_t* bytes, std::size_t size,
                                       const ContainerOptions& options, ContainerReader& reader,
                                       std::string& error);

// Moves to the next member, skipping the data of the one before unless it was read.
[[nodiscard]] NextMemberResult NextMember(ContainerReader& reader, ContainerMember& member);

// Reads the current member's bytes into `bytes`, at most `limit` of them: a member whose stated
// or actual size is larger stops there (TooLarge), so that a member that expands without end
// costs no more than the limit. Results as listed with MemberReadResult.
[[nodiscard]] MemberReadResult ReadMember(ContainerReader& reader, uint64_t limit,
                                          std::vector<uint8_t>& bytes);

// What the last failure of the container was, in a few words.
[[nodiscard]] std::string ContainerError(const ContainerReader& reader);

// The bytes read from the container's file so far (the packed bytes, for progress).
[[nodiscard]] uint64_t ContainerBytesRead(const ContainerReader& reader);

// Closes the container if it is open.
void CloseContainer(ContainerReader& reader);

}  // namespace morvex
