// disk_sectors.h: a TR-DOS disk as its logical sectors, whatever image format it came from: the
// 256-byte sectors in TR-DOS order (logical track = cylinder x sides + side, then sectors 1 to 16
// of the track as 0 to 15), each with what the image said of it. The readers of sector-level image
// formats fill one; the catalogue reader and the file readers read files from one, so that every
// format shares one rule for cut, missing and damaged sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"

namespace morvex {

inline constexpr uint32_t kDiskSectorsPerTrack = 16;
inline constexpr uint32_t kDiskMaxCylinders = 128;
inline constexpr uint32_t kDiskMaxSides = 2;
inline constexpr uint32_t kDiskMaxSectors =
    kDiskMaxCylinders * kDiskMaxSides * kDiskSectorsPerTrack;

// What the image holds of one logical sector.
enum class SectorState : uint8_t {
  Good,     // its 256 bytes, as read
  Missing,  // not in the image (past a cut end, no such sector on its track, no data)
  Damaged,  // present, but the image says its data failed their check (a CRC error)
};

// A whole disk as logical sectors. `bytes` holds kSectorSize bytes for each entry of `states`
// (zero bytes where a sector is missing); `cylinders` and `sides` say how many tracks the image
// described, so that states.size() == cylinders x sides x 16. `notes` holds a line for each
// thing the image's reader read past (a check sum of the whole file that does not match, a
// track the reader could not place), for the program to show as warnings.
struct DiskSectors {
  uint32_t cylinders = 0;
  uint32_t sides = 0;
  std::vector<uint8_t> bytes;
  std::vector<SectorState> states;
  std::vector<std::string> notes;
};

// The index of a sector in DiskSectors::states: `track` is the logical track (cylinder x sides +
// side), `sector` 0 to 15 within it.
[[nodiscard]] constexpr std::size_t LogicalSector(uint32_t track, uint32_t sector) {
  return static_cast<std::size_t>(track) * kDiskSectorsPerTrack + sector;
}

// Sizes `disk` to `cylinders` x `sides` tracks (each at most kDiskMaxCylinders and kDiskMaxSides),
// every sector Missing and zero, no notes.
void StartDiskSectors(DiskSectors& disk, uint32_t cylinders, uint32_t sides);

// Takes the 256 bytes at `data` as sector `sector` (0 to 15) of logical track `track`, in
// `state` (Good or Damaged), unless the disk holds a copy at least as good already: an image may
// hold a sector twice (a copy read again, a duplicate ID on the track), and the first good copy
// wins. A place outside the disk is passed over. Returns true when the bytes were taken.
bool PlaceSector(DiskSectors& disk, uint32_t track, uint32_t sector, const uint8_t* data,
                 SectorState state);

}  // namespace morvex
