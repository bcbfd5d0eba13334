// udi_image.h: reads a .udi disk image into the disk's logical sectors: the header, then each
// track's raw MFM bytes with the map of its mark bytes, in which the ID fields and data fields of
// the sectors are found and checked by their own CRCs. Reading only; the catalogue and files are
// read from the sectors elsewhere (disk_catalogue.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "trdos/disk_sectors.h"

namespace morvex {

// Header, 16 bytes, then the extra header:
//   offset 0   4 bytes  "UDI!" ("udi!": the tracks are compressed)
//   offset 4   4 bytes  the file's size without the closing CRC-32
//   offset 8   1 byte   version: 0 (UDI 1.0) or 1 (UDI 2)
//   offset 9   1 byte   the last cylinder (cylinders - 1)
//   offset 10  1 byte   the last side (0 or 1)
//   offset 11  1 byte   flags; bit 0: a description (text ending with byte 0) follows the tracks
//   offset 12  4 bytes  size of the extra header that follows
// Then one track per cylinder and side, side 0 first:
//   offset 0   1 byte   type: 0 MFM (others are passed over)
//   offset 1   2 bytes  length: the track's bytes, n
//   offset 3   n bytes  the track as the controller reads it: gaps, marks, fields
//   offset 3+n (n + 7) / 8 bytes  the mark map: bit i % 8 (least significant first) of byte i / 8
//                       set where byte i is a mark byte (0xA1 written with a missing clock)
// Then the description when the flag says so, and the CRC-32 of everything before it, of the
// format's own kind (UdiCrc32).
inline constexpr char kUdiSignature[] = "UDI!";
inline constexpr char kUdiCompressedSignature[] = "udi!";
inline constexpr uint32_t kUdiHeaderSize = 16;
inline constexpr uint32_t kUdiTrackHeaderSize = 3;
inline constexpr uint8_t kUdiMfmTrack = 0;
inline constexpr uint8_t kUdiDescriptionFlag = 0x01;
// The largest .udi file taken: 256 cylinders x 2 sides of tracks of 6250 bytes and their maps
// (a standard disk of 80 is 1.1 MB), with room for longer tracks.
inline constexpr uint64_t kUdiLargestImage = 8 * 1024 * 1024;

// The marks of an MFM track: three mark bytes (0xA1) then the mark that says what follows.
inline constexpr uint8_t kMfmSyncByte = 0xA1;
inline constexpr uint8_t kMfmIdMark = 0xFE;       // C, H, R, N and a CRC follow
inline constexpr uint8_t kMfmDataMark = 0xFB;     // 128 << (N & 3) bytes and a CRC follow
inline constexpr uint8_t kMfmDeletedMark = 0xF8;  // the same, marked deleted

// The CRC of an ID or data field as the disk controller keeps it: CRC-16 with the polynomial
// 0x1021, most significant bit first, from `crc` (0xFFFF before the three sync bytes).
[[nodiscard]] uint16_t MfmCrc16(const uint8_t* bytes, std::size_t size, uint16_t crc = 0xFFFF);

// The closing check of a .udi file over its `size` bytes: the reflected CRC-32 (polynomial
// 0xEDB88320) as the format's description computes it, in a signed 32-bit value whose right
// shift carries the sign bit in, and with the register complemented before and after each byte.
[[nodiscard]] uint32_t UdiCrc32(const uint8_t* bytes, std::size_t size);

// True when `head` (`headSize` bytes, the whole file or its start) begins with either signature.
[[nodiscard]] bool IsUdiImage(const uint8_t* head, std::size_t headSize);

// Reads the `size`-byte .udi image `bytes` into `disk`. On each MFM track, a run of mark bytes
// then 0xFE opens an ID field, and a data mark after a good ID field (no other ID between) opens
// its data; the sectors 1 to 16 of 256 bytes are the track's TR-DOS sectors, placed by the
// track's place in the file (not the ID's C and H). An ID field whose CRC fails is passed over,
// so that its sector stays Missing unless another copy is found; a data field whose CRC fails,
// or that the track's end cuts, is Damaged. Tracks past the file's end are Missing; cylinders
// past kDiskMaxCylinders are passed over. A closing CRC-32 that does not match, a size field
// that disagrees with the file and a cut file are noted in disk.notes. Returns kTrdosOk,
// kUdiNoSignature, kUdiCompressed, kUdiUnknownVersion, kUdiBadGeometry or kUdiTruncated.
[[nodiscard]] int ReadUdiImage(const uint8_t* bytes, std::size_t size, DiskSectors& disk);

}  // namespace morvex
