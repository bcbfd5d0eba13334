// rar_writer.h: the smallest RAR 4 archive writer: stored members only, each name as given (in
// the OEM charset of DOS tools) or flagged as Unicode, for the tests of what reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

struct RarMember {
  std::string name;  // '/' separates folders; written with '\\', as RAR stores it
  std::vector<uint8_t> bytes;
  bool utf8 = false;  // the name is UTF-8, written with the Unicode flag (the names field is
                      // then the name in UTF-8 with no encoded part)
};

// A RAR 4 archive of `members`, each stored (method 0x30).
std::vector<uint8_t> RarArchive(const std::vector<RarMember>& members);

}  // namespace morvex::testing
