// zip_reader.h: reading the members of a .zip file, through the system's zip library: the list
// of members and the bytes of one of them. Writing zip files is no part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex {

struct ZipMember {
  std::string name;  // the path stored in the zip, '/'-separated
  uint64_t index = 0;
  uint64_t size = 0;  // unpacked size, as the zip's directory says
  bool isDirectory = false;
};

// An open zip file; `archive` is the library's handle, null when closed.
struct ZipFile {
  void* archive = nullptr;
};

// True when this build can read zip files at all.
[[nodiscard]] bool ZipSupportBuilt();

// Opens the zip file `path` for reading. Returns true, or false with `error` saying why.
[[nodiscard]] bool OpenZipFile(const std::string& path, ZipFile& zip, std::string& error);

// The members of an open zip file, in the order its directory lists them.
[[nodiscard]] bool ListZipMembers(ZipFile& zip, std::vector<ZipMember>& members,
                                  std::string& error);

// Reads member `index` into `bytes`, refusing one larger than `limit` bytes (by its stated and
// by its actual size). Returns true, or false with `error` saying why.
[[nodiscard]] bool ReadZipMember(ZipFile& zip, uint64_t index, uint64_t limit,
                                 std::vector<uint8_t>& bytes, std::string& error);

// Closes the zip file if it is open.
void CloseZipFile(ZipFile& zip);

}  // namespace morvex
