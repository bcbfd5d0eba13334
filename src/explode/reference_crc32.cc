// reference_crc32.cc: the per-byte CRC-32 register update.
#include "explode/reference_crc32.h"

namespace morvex {

uint32_t PlainCrcUpdate(uint32_t crc, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

}  // namespace morvex
