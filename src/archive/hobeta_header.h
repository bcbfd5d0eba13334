// hobeta_header.h: the 17-byte Hobeta header that every volume read and every file written
// carries: its checksum, its fields written and read, and the rules an archive volume must pass
// before its bytes are used.
#pragma once

#include <cstdint>

#include "archive/catalogue_values.h"
#include "archive/fatal_error.h"
#include "archive/format.h"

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
struct HobetaHeader {
  uint8_t bytes[kHobetaHeaderSize] = {};
};
static_assert(sizeof(HobetaHeader) == kHobetaHeaderSize);

// The largest file that the volume size rule takes (CheckVolumeSize): its header and 256 sectors,
// which the sector field, one byte, cannot state.
inline constexpr uint32_t kMaxVolumeDataSectors = 256;
inline constexpr uint32_t kMaxVolumeFileSize =
    kHobetaHeaderSize + kMaxVolumeDataSectors * kSectorSize;

// (S x 257 + 105) mod 65536, S being the sum of the first 15 header bytes.
[[nodiscard]] uint16_t HobetaChecksum(const uint8_t* header);

// Fills in bytes 15 and 16 from bytes 0 to 14, low byte first.
void StoreHobetaChecksum(uint8_t* header);

// The size rule alone: 17 + 256 x m bytes with m from 1 to 256. Returns kNoFatalError or
// kInvalidHobeta.
[[nodiscard]] FatalError CheckVolumeSize(uint64_t fileSize);

// The volume rules in order: size, checksum, sector field, length (the archive marker is the
// volume chain's). Returns kNoFatalError when the volume passes, kInvalidHobeta when it is not a
// well-formed Hobeta file, kNotAnArchive when it is one that cannot be an archive volume. `header`
// is only looked at when the size rule passes. With `ignoreChecksum` a checksum that alone is wrong
// passes.
[[nodiscard]] FatalError CheckVolumeHeader(uint64_t fileSize, const uint8_t* header,
                                           bool ignoreChecksum = false);

// Writes a Hobeta header for a file of `values`: name, type, start and length at their places,
// the zero byte, the sector count and the checksum. Tests none of the volume rules: an extracted
// file carries its entry's values as they come, even a length outside its last sector.
void WriteHobetaHeader(const CatalogueValues& values, uint8_t* header);

// Fills `values` from the fields of a Hobeta header, checking nothing.
void LoadHobetaValues(const uint8_t* header, CatalogueValues& values);

}  // namespace morvex
