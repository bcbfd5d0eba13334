// trd_image.h: reads the files of a TR-DOS disk image (.trd): 80 tracks x 2 sides of 16
// sectors of 256 bytes, the catalogue in sectors 0 to 7 of track 0 and the disk's description
// in sector 8. Reading only; images are written elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr uint32_t kTrdImageSize = 655360;  // 2560 sectors
inline constexpr uint32_t kTrdSectorsPerTrack = 16;
inline constexpr uint32_t kTrdCatalogueEntries = 128;

// Catalogue entry, 16 bytes, at offset 16 x n of the image:
//   offset 0   8 bytes  name          first byte 0: end of the catalogue; 1: a deleted file
//   offset 8   1 byte   type
//   offset 9   2 bytes  start
//   offset 11  2 bytes  length
//   offset 13  1 byte   sectors
//   offset 14  1 byte   first sector  0 to 15, within its track
//   offset 15  1 byte   first track   logical track: cylinder x 2 + side
inline constexpr uint32_t kTrdCatalogueEntrySize = 16;

// Disk description, the fields of sector 8 of track 0 (offsets within that sector):
//   0xE1 first free sector, 0xE2 first free track, 0xE3 disk type (0x16: 80 tracks, 2 sides),
//   0xE4 files in the catalogue (deleted ones included), 0xE5 free sectors (2 bytes),
//   0xE7 TR-DOS identifier (0x10), 0xF4 deleted files, 0xF5 disk label (8 bytes).
inline constexpr uint32_t kTrdDiskInfoOffset = 8 * kSectorSize;
// The catalogue and the disk's description: the first nine sectors, all that a catalogue's
// reader needs of an image.
inline constexpr uint32_t kTrdCatalogueAreaSize = kTrdDiskInfoOffset + kSectorSize;
inline constexpr uint32_t kTrdFirstFreeSectorField = 0xE1;
inline constexpr uint32_t kTrdFirstFreeTrackField = 0xE2;
inline constexpr uint32_t kTrdDiskTypeField = 0xE3;
inline constexpr uint32_t kTrdFileCountField = 0xE4;
inline constexpr uint32_t kTrdFreeSectorsField = 0xE5;
inline constexpr uint32_t kTrdosIdField = 0xE7;
inline constexpr uint32_t kTrdDeletedCountField = 0xF4;
inline constexpr uint32_t kTrdLabelField = 0xF5;
inline constexpr uint32_t kTrdLabelSize = 8;

struct TrdDiskInfo {
  uint8_t firstFreeSector = 0;
  uint8_t firstFreeTrack = 0;
  uint8_t diskType = 0;
  uint8_t fileCount = 0;
  uint16_t freeSectors = 0;
  uint8_t trdosId = 0;
  uint8_t deletedCount = 0;
  std::array<uint8_t, kTrdLabelSize> label{};
};

// Reads the catalogue of the `size`-byte image `bytes` into `files` (appended in catalogue
// order, deleted entries skipped, up to the first entry whose name begins with byte 0) and its
// description into `info`. Returns kTrdosOk, kTrdWrongSize or kTrdFileOutsideImage; on failure
// `files` and `info` are unchanged.
[[nodiscard]] int ReadTrdImage(const uint8_t* bytes, std::size_t size,
                               std::vector<TrdosFile>& files, TrdDiskInfo& info);

}  // namespace morvex
