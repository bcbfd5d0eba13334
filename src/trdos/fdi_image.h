// fdi_image.h: reads an .fdi disk image into the disk's logical sectors: the header, the table
// of tracks and each track's table of sectors with their ID fields, flags and data. Reading only;
// the catalogue and the files are read from the sectors elsewhere (disk_catalogue.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "trdos/disk_sectors.h"

namespace morvex {

// Header, 14 bytes, then the extra header:
//   offset 0   3 bytes  "FDI"
//   offset 3   1 byte   write protection (nonzero: protected)
//   offset 4   2 bytes  cylinders
//   offset 6   2 bytes  heads (1 or 2)
//   offset 8   2 bytes  offset of the description (text ending with byte 0)
//   offset 10  2 bytes  offset of the sector data
//   offset 12  2 bytes  size of the extra header that follows
// Then one track header per track, cylinder by cylinder and head by head within one:
//   offset 0   4 bytes  offset of the track's data, from the offset of the sector data
//   offset 4   2 bytes  reserved
//   offset 6   1 byte   sectors on the track
//   offset 7   7 bytes a sector: C, H, R, N of its ID field, flags, and the offset of its data
//                       from the track's data (2 bytes)
// Sector flags: bits 0 to 5: the data's CRC is right when read at 128 << bit bytes (none set:
// the sector was read with a CRC error); bit 6: an ID field with no data; bit 7: deleted data.
inline constexpr char kFdiSignature[] = "FDI";
inline constexpr uint32_t kFdiHeaderSize = 14;
inline constexpr uint32_t kFdiTrackHeaderSize = 7;
inline constexpr uint32_t kFdiSectorEntrySize = 7;
inline constexpr uint8_t kFdiCrcGoodBits = 0x3F;
inline constexpr uint8_t kFdiNoData = 0x40;
inline constexpr uint8_t kFdiDeletedData = 0x80;
// The largest .fdi file taken: a disk of 128 cylinders x 2 sides of 16 sectors of 256 bytes, its
// tables and a description, with room to spare for tracks of other sectors.
inline constexpr uint64_t kFdiLargestImage = 4 * 1024 * 1024;

// True when `head` (`headSize` bytes, the whole file or its start) begins like an .fdi image: the
// signature and a head count of 1 or 2.
[[nodiscard]] bool IsFdiImage(const uint8_t* head, std::size_t headSize);

// Reads the `size`-byte .fdi image `bytes` into `disk`. A track's sectors 1 to 16 of 256 bytes
// are its TR-DOS sectors, placed by the track's place in the table (not the ID's C and H); other
// sectors are passed over. A sector with no data, or whose data lie past the file's end, is
// Missing; one read with a CRC error is Damaged. Cylinders past kDiskMaxCylinders are passed
// over. Returns kTrdosOk, kFdiNoSignature, kFdiBadGeometry or kFdiTruncated (the header or the
// track table of the cylinders read runs past the end).
[[nodiscard]] int ReadFdiImage(const uint8_t* bytes, std::size_t size, DiskSectors& disk);

}  // namespace morvex
