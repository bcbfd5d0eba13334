// disk_sectors.h: a TR-DOS disk as its logical sectors, whatever image format it came from: the
// 256-byte sectors in TR-DOS order (logical track = cylinder x sides + side, then sectors 1 to 16
// of the track as 0 to 15), each with what the image said of it. The readers of sector-level image
// formats fill one; the catalogue reader and the file readers read files from one, so that every
// format shares one rule for cut, missing and damaged sectors.
#pragma once

#include <cstddef>
#include <cstdint>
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
// described, so that states.size() == cylinders x sides x 16.
struct DiskSectors {
  uint32_t cylinders = 0;
  uint32_t sides = 0;
  std::vector<uint8_t> bytes;
  std::vector<SectorState> states;
};

// The index of a sector in DiskSectors::states: `track` is the logical track (cylinder x sides +
// side), `sector` 0 to 15 within it.
[[nodiscard]] constexpr std::size_t LogicalSector(uint32_t track, uint32_t sector) {
  return static_cast<std::size_t>(track) * kDiskSectorsPerTrack + sector;
}

}  // namespace morvex
