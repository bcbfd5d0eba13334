// td0_image.h: reads a TeleDisk image (.td0, with its continuation files .td1 ... where a set
// has them) into the disk's logical sectors: the header, the optional comment, the tracks and
// their sectors with each sector's data block in one of its three encodings, normal or under
// the advanced compression (td0_lzhuf.h). Reading only; the catalogue and files are read from the
// sectors elsewhere (disk_catalogue.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "trdos/disk_sectors.h"

namespace morvex {

// Header, 12 bytes, in every volume of a set:
//   offset 0   2 bytes  "TD" (normal) or "td" (the rest of the file is compressed)
//   offset 2   1 byte   volume: 0 for the .td0 file, 1 for .td1, ...
//   offset 3   1 byte   a value that every volume of a set shares
//   offset 4   1 byte   TeleDisk's version, ten times (21: 2.1); "td" before 20 is the 12-bit LZ
//   offset 5   1 byte   data rate
//   offset 6   1 byte   drive type
//   offset 7   1 byte   stepping; bit 7: a comment follows the header
//   offset 8   1 byte   nonzero when only the sectors that DOS allocated were read
//   offset 9   1 byte   sides
//   offset 10  2 bytes  TeleDiskCrc16 of bytes 0 to 9
// Then, after expansion when compressed, the volumes' bytes run on as one stream:
//   comment (when flagged): CRC (2, of what follows it), text length (2), year - 1900, month,
//                           day, hour, minute, second, the text
//   track:   sectors (1; 0xFF: the image's end), cylinder, head (bit 7: FM), CRC (1, low byte)
//   sector:  C, H, R, N, flags, CRC (1: low byte of the CRC of the sector's data); then unless
//            flags 0x30, a data block: size (2, the bytes after it), encoding (1), its bytes:
//              0  the data as they are
//              1  repeats: count (2) and a 2-byte pattern, as often as the block holds them
//              2  runs: a byte n and, for n = 0, a count and that many bytes; otherwise a count
//                 and a pattern of 1 << n bytes repeated that often
// Sector flags: 0x01 a duplicate, 0x02 read with a CRC error, 0x04 deleted data, 0x10 not
// allocated (no data kept), 0x20 an ID field with no data.
inline constexpr uint32_t kTd0HeaderSize = 12;
inline constexpr uint32_t kTd0CommentHeaderSize = 10;
inline constexpr uint32_t kTd0TrackHeaderSize = 4;
inline constexpr uint32_t kTd0SectorHeaderSize = 6;
inline constexpr uint8_t kTd0CommentFlag = 0x80;
inline constexpr uint8_t kTd0EndOfImage = 0xFF;
inline constexpr uint8_t kTd0CrcError = 0x02;
inline constexpr uint8_t kTd0NoDataFlags = 0x30;
inline constexpr uint8_t kTd0FirstAdvancedVersion = 20;
// The most that a set's stream may expand to: far above what a disk's sectors take (a TR-DOS
// disk of 128 cylinders x 2 sides is about 1.1 MB of blocks), so that only a broken stream
// meets it.
inline constexpr std::size_t kTd0LargestStream = 4 * 1024 * 1024;
inline constexpr uint64_t kTd0LargestImage = kTd0HeaderSize + kTd0LargestStream;

// TeleDisk's CRC-16: polynomial 0xA097, most significant bit first, from `crc` (0 at the start).
[[nodiscard]] uint16_t TeleDiskCrc16(const uint8_t* bytes, std::size_t size, uint16_t crc = 0);

// True when `head` (`headSize` bytes, the whole file or its start) is a TeleDisk header with a
// right CRC.
[[nodiscard]] bool IsTd0Image(const uint8_t* head, std::size_t headSize);

// One file of a set, held whole in memory.
struct Td0Volume {
  const uint8_t* bytes;
  std::size_t size;
};

// Reads a set of TeleDisk volumes (the .td0 file first, then its continuation files in order)
// into `disk`. A track's sectors 1 to 16 of 256 bytes are its TR-DOS sectors, placed by the
// track header's cylinder and head; other sectors, and cylinders past kDiskMaxCylinders, are
// passed over. A sector without data is Missing; one flagged as read with a CRC error, whose
// data fail the CRC its header keeps, or whose block does not decode to its size, is Damaged. A
// stream that ends before the end marker keeps the tracks it holds (noted in disk.notes, as are
// comment and track CRCs that do not match). Returns kTrdosOk, kTd0NoSignature, kTd0BadHeader,
// kTd0OldCompression, kTd0TooLarge (the stream expands past kTd0LargestStream) or kTd0BadVolume.
[[nodiscard]] int ReadTd0Volumes(std::span<const Td0Volume> volumes, DiskSectors& disk);

// Reads one TeleDisk file, as ReadTd0Volumes reads a set of one.
[[nodiscard]] int ReadTd0Image(const uint8_t* bytes, std::size_t size, DiskSectors& disk);

}  // namespace morvex
