// reference_crc32.h: the check value in its plain form, one look-up in the 256-entry table of the
// reflected polynomial 0xEDB88320 per byte. It is the oracle that the fast forms (crc32.h) are
// tested against.
#pragma once

#include <array>
#include <cstdint>

namespace morvex {

// The table of the reflected polynomial 0xEDB88320: entry n is n after eight steps of a shift
// right that XORs the polynomial in when a 1 bit falls out. Made when the program is built.
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t value = n;
    for (int step = 0; step < 8; ++step)
      value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[n] = value;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
static_assert(kCrc32Table[1] == 0x77073096u);

// Goes on from register `crc` over `count` bytes, one byte at a time; no final complement.
[[nodiscard]] uint32_t PlainCrcUpdate(uint32_t crc, const uint8_t* bytes, uint32_t count);

}  // namespace morvex
