// little_endian.h: appending 16- and 32-bit fields low byte first, as the fixture writers of
// zip and RAR files lay out their headers.
#pragma once

#include <cstdint>
#include <vector>

namespace morvex::testing {

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace morvex::testing
