// crc16.h: the CRC-16 of the disk formats, most significant bit first, from a given start with a
// given polynomial: the disk controller's (0x1021, udi_image.h) and TeleDisk's (0xA097,
// td0_image.h) are both of this kind. A byte at a time, through a table made at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvex {

// The CRC register after each byte value alone, from zero: entry b is b << 8 shifted out 8 times.
template <uint16_t Polynomial>
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) != 0 ? (crc << 1) ^ Polynomial : crc << 1;
    table[byte] = static_cast<uint16_t>(crc);
  }
  return table;
}

template <uint16_t Polynomial>
inline constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table<Polynomial>();

template <uint16_t Polynomial>
[[nodiscard]] inline uint16_t MsbFirstCrc16(const uint8_t* bytes, std::size_t size, uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrc16Table<Polynomial>[(crc >> 8) ^ bytes[i]]);
  }
  return crc;
}

}  // namespace morvex
