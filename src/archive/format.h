// format.h: the numbers and markers of the archive's formats, each defined here and nowhere
// else: sector and header sizes, the most that one file, one entry and one volume hold, the
// volume limit, the two volume markers and the byte order. The layouts that use them are
// described beside their readers and writers (hobeta_header.h, volume_stream.h, entry_header.h).
#pragma once

#include <cstdint>

namespace morvex {

// A TR-DOS sector, the unit of every data part: Hobeta files, .trd and .scl files alike.
inline constexpr uint32_t kSectorSize = 256;

// The sector count of a file is one byte, so a file holds at most 255 sectors: 65280 bytes.
// The same bound holds an archive entry, packed or unpacked, and a volume's share of the
// archive stream (a volume holding exactly this much is full, and only a full one has a next).
inline constexpr uint32_t kMaxSectors = 255;
inline constexpr uint32_t kMaxFileBytes = kMaxSectors * kSectorSize;

// Each of the two entry buffers (packed data in, unpacked data out) holds the largest entry.
inline constexpr uint32_t kEntryBufferSize = kMaxFileBytes;

inline constexpr uint32_t kTrdosNameSize = 8;      // a TR-DOS name: raw bytes, blank-filled
inline constexpr uint32_t kHobetaHeaderSize = 17;  // the header of every Hobeta file
inline constexpr uint32_t kEntryHeaderSize = 22;   // the header of every archive entry

// The largest Hobeta file: its header and the most sectors a file holds.
inline constexpr uint32_t kMaxHobetaFileSize = kHobetaHeaderSize + kMaxFileBytes;

// An archive is NAME.$Z, or at most ten volumes NAME.$Z0 to NAME.$Z9.
inline constexpr uint8_t kMaxVolumes = 10;

// The volume markers, compared byte for byte (no terminator) in a volume's Hobeta header: the
// first volume (and a single archive) carries "ZIP" at offsets 8 to 10, that is type "Z" and
// start 0x5049, its name being the archive's own; every later volume "********ZIP" at 0 to 10.
inline constexpr char kFirstVolumeMarker[] = "ZIP";
inline constexpr uint32_t kFirstVolumeMarkerOffset = 8;
inline constexpr uint32_t kFirstVolumeMarkerSize = 3;
inline constexpr char kLaterVolumeMarker[] = "********ZIP";
inline constexpr uint32_t kLaterVolumeMarkerSize = 11;
static_assert(sizeof kFirstVolumeMarker == kFirstVolumeMarkerSize + 1);
static_assert(sizeof kLaterVolumeMarker == kLaterVolumeMarkerSize + 1);
static_assert(kLaterVolumeMarkerSize == kTrdosNameSize + kFirstVolumeMarkerSize);

// Every multi-byte field of every format here is little-endian.
[[nodiscard]] inline uint16_t ReadLittle16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
[[nodiscard]] inline uint32_t ReadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}
inline void StoreLittle16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}
inline void StoreLittle32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace morvex
