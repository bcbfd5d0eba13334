// crc16.h: the CRC-16 of the disk formats, most significant bit first, from a given start with a
// given polynomial: the disk controller's (0x1021, udi_image.h) and TeleDisk's (0xA097,
// td0_image.h) are both of this kind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

[[nodiscard]] inline uint16_t MsbFirstCrc16(const uint8_t* bytes, std::size_t size,
                                            uint16_t polynomial, uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ polynomial : crc << 1);
    }
  }
  return crc;
}

}  // namespace morvex
