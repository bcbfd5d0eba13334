// disk_sectors_check.h: the rules that every sector-level image reader's result keeps, checked by
// the fuzz targets of the .fdi, .udi and TeleDisk readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "trdos/disk_sectors.h"
#include "trdos/trdos_file.h"

namespace morvex::fuzz {

// A read disk is at most the largest disk, sized as it says, with zero bytes where a sector is
// missing and a handful of notes; a refused one is left as it was (here: empty).
inline void CheckDiskSectors(int result, const DiskSectors& disk) {
  if (result != kTrdosOk) {
    MORVEX_FUZZ_CHECK(disk.states.empty() && disk.bytes.empty() && disk.cylinders == 0,
                      "a refused image leaves the disk as it was");
    return;
  }
  MORVEX_FUZZ_CHECK(disk.cylinders <= kDiskMaxCylinders && disk.sides <= kDiskMaxSides,
                    "no more cylinders and sides than a disk has");
  const std::size_t sectors = std::size_t{disk.cylinders} * disk.sides * kDiskSectorsPerTrack;
  MORVEX_FUZZ_CHECK(disk.states.size() == sectors && disk.bytes.size() == sectors * kSectorSize,
                    "the disk is sized as its geometry says");
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    if (disk.states[sector] != SectorState::Missing) continue;
    for (std::size_t i = 0; i < kSectorSize; ++i) {
      MORVEX_FUZZ_CHECK(disk.bytes[sector * kSectorSize + i] == 0,
                        "a missing sector holds zero bytes");
    }
  }
  MORVEX_FUZZ_CHECK(disk.notes.size() <= 8, "a few notes, not one per sector");
}

}  // namespace morvex::fuzz
