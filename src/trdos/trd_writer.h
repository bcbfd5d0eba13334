// trd_writer.h: writes a TR-DOS disk image (.trd) for a list of files: 80 tracks x 2 sides of
// 16 sectors of 256 bytes, the catalogue in sectors 0 to 7 of track 0, the disk's description
// in sector 8, the files one after another from track 1 sector 0. Reading one back is
// trd_image.h's job.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "trdos/trd_image.h"
#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr uint32_t kTrdMaxFiles = kTrdCatalogueEntries;        // 128
inline constexpr uint32_t kTrdFirstFileSector = kTrdSectorsPerTrack;  // track 1, sector 0
inline constexpr uint32_t kTrdFileSectors =                           // 2544: tracks 1 to 159
    kTrdImageSize / kSectorSize - kTrdFirstFileSector;
inline constexpr uint8_t kTrdDiskType80Tracks2Sides = 0x16;

enum TrdWriteResult : int {
  kTrdWritten = 0,
  kTrdTooManyFiles = 1,  // more than kTrdMaxFiles
  kTrdDiskFull = 2,      // the files need more than kTrdFileSectors sectors
  kTrdNameIsAMark = 3,   // a name begins with byte 0 or 1 (NameReadsAsMark)
};

// Sectors the files occupy on the disk, all together.
[[nodiscard]] uint32_t TrdSectorsNeeded(const std::vector<TrdosFile>& files);

// Lays out a freshly formatted image holding `files`, in their order and with their names as
// they are, under the disk label `label` (8 bytes, blank-filled), into `image` (replacing what
// it held). Sector 8 of track 0 carries, as a formatted disk does:
//   0xE1 first free sector, 0xE2 first free track, 0xE3 0x16 (80 tracks, 2 sides),
//   0xE4 file count, 0xE5 free sectors (2 bytes), 0xE7 0x10 (TR-DOS), 0xEA to 0xF2 blanks,
//   0xF4 deleted files (0), 0xF5 the label; every other byte of the image is 0.
// A file of 0 sectors sits at the first free place, which it does not move. A full disk's first
// free place is track 160, sector 0. Returns kTrdWritten, kTrdTooManyFiles, kTrdDiskFull or
// kTrdNameIsAMark, leaving `image` unchanged on failure.
[[nodiscard]] int BuildTrdImage(const std::vector<TrdosFile>& files,
                                const std::array<uint8_t, kTrdLabelSize>& label,
                                std::vector<uint8_t>& image);

// Where an existing image takes further files: its first unused catalogue slot, its first free
// sector (counted from the image's start) and how many files and sectors still fit. What is
// believed is the whole catalogue: the first free sector is past every sector that a file of it
// holds (deleted files included, whose sectors are still in place), or later where the
// description's first free place says so; the free-sector count follows from the disk's size.
struct TrdRoom {
  uint32_t slot = 0;
  uint32_t firstFreeSector = 0;
  uint32_t files = 0;
  uint32_t sectors = 0;
};

// The sectors of the disk that the disk-type byte of a description names: 80 or 40 tracks, on
// two sides or one; a standard disk's (80 tracks, 2 sides) for any other value.
[[nodiscard]] uint32_t DiskTypeSectors(uint8_t diskType);

// Finds the room of `image` (a whole number of sectors, its catalogue included, at most
// kTrdLargestImage). Returns false when it is no such image.
[[nodiscard]] bool FindTrdRoom(const std::vector<uint8_t>& image, TrdRoom& room);

// Adds `files` (which fit `room`) to `image` in place: their catalogue entries from room.slot on,
// their sectors from room.firstFreeSector on; the description's first free place, file count and
// free sectors follow, and the label becomes `label`. Every other byte stays as it was: the
// files, deleted entries and catalogue of the image.
void AppendToTrdImage(std::vector<uint8_t>& image, const TrdRoom& room,
                      const std::vector<TrdosFile>& files,
                      const std::array<uint8_t, kTrdLabelSize>& label);

}  // namespace morvex
