// hobeta_header.h: the 17-byte Hobeta header that every volume read and every file written
// carries: its checksum, and the rules an archive volume must pass before its bytes are used.
#pragma once

#include <cstdint>

namespace morvex {

// Layout, all fields little-endian:
//   offset 0   8 bytes  name      TR-DOS name, blank-filled, no terminator
//   offset 8   1 byte   type      TR-DOS type character
//   offset 9   2 bytes  start     TR-DOS start field
//   offset 11  2 bytes  length    TR-DOS length; in a volume, its share of the archive stream
//   offset 13  1 byte   zero      always 0
//   offset 14  1 byte   sectors   256-byte sectors in the data part
//   offset 15  2 bytes  checksum  HobetaChecksum of bytes 0 to 14
// The data part follows at offset 17: exactly sectors x 256 bytes.
inline constexpr uint32_t kHobetaHeaderSize = 17;
inline constexpr uint32_t kSectorSize = 256;

struct HobetaHeader {
  uint8_t bytes[kHobetaHeaderSize] = {};
};
static_assert(sizeof(HobetaHeader) == kHobetaHeaderSize);

// (S x 257 + 105) mod 65536, S being the sum of the first 15 header bytes.
[[nodiscard]] uint16_t HobetaChecksum(const uint8_t* header);

// Fills in bytes 15 and 16 from bytes 0 to 14, low byte first.
void StoreHobetaChecksum(uint8_t* header);

// The size rule alone: 17 + 256 x m bytes with m from 1 to 256. Returns 0 or 2.
[[nodiscard]] int CheckVolumeSize(uint64_t fileSize);

// The volume rules in order: size, checksum, sector field, length (the archive marker is the
// volume chain's). Returns 0 when the volume passes, 2 when it is not a well-formed Hobeta file,
// 6 when it is one that cannot be an archive volume. `header` is only looked at when the size
// rule passes.
[[nodiscard]] int CheckVolumeHeader(uint64_t fileSize, const uint8_t* header);

// Little-endian field access for headers and entry headers.
[[nodiscard]] inline uint16_t ReadLittle16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
[[nodiscard]] inline uint32_t ReadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace morvex
