// crc32.cc: the check value over an entry's bytes, one table look-up per byte.
#include "explode/crc32.h"

#include <array>

namespace morvex {

namespace {

// The table of the reflected polynomial 0xEDB88320, made when the program is built.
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

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
static_assert(kCrc32Table[1] == 0x77073096u);

}  // namespace

uint32_t EntryCrc(const uint8_t* bytes, uint32_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

CrcCheck CheckEntryCrc(const uint8_t* bytes, uint32_t unpackedSize, uint32_t crc) {
  return EntryCrc(bytes, unpackedSize) == crc ? CrcCheck::Good : CrcCheck::Bad;
}

}  // namespace morvex
