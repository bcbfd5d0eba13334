// Placeholder definitions, weak so that the real decoder and CRC replace them when they land.
// Delete this file once src/explode/crc32.cc and src/explode/explode.cc exist.
#include "explode/crc32.h"
#include "explode/explode.h"

namespace morvex {

__attribute__((weak)) uint32_t EntryCrc(const uint8_t* bytes, uint32_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return crc;
}

__attribute__((weak)) int CheckEntryCrc(const uint8_t* bytes, uint32_t unpackedSize, uint32_t crc) {
  return EntryCrc(bytes, unpackedSize) == crc ? 0 : 5;
}

__attribute__((weak)) int ExplodeEntry(ExplodeState& /*state*/, Platform& /*platform*/,
                                       uint8_t /*flags*/, uint32_t /*unpackedSize*/,
                                       const uint8_t* /*input*/, uint8_t* /*output*/) {
  return 1;
}

}  // namespace morvex
