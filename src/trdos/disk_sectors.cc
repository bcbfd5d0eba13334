// disk_sectors.cc: sizing a disk of logical sectors and placing the sectors an image reader finds.
#include "trdos/disk_sectors.h"

#include <algorithm>
#include <cstring>

namespace morvex {

void StartDiskSectors(DiskSectors& disk, uint32_t cylinders, uint32_t sides) {
  disk.cylinders = std::min(cylinders, kDiskMaxCylinders);
  disk.sides = std::min(sides, kDiskMaxSides);
  const std::size_t sectors = std::size_t{disk.cylinders} * disk.sides * kDiskSectorsPerTrack;
  disk.states.assign(sectors, SectorState::Missing);
  disk.bytes.assign(sectors * kSectorSize, 0);
  disk.notes.clear();
}

bool PlaceSector(DiskSectors& disk, uint32_t track, uint32_t sector, const uint8_t* data,
                 SectorState state) {
  if (sector >= kDiskSectorsPerTrack || state == SectorState::Missing) return false;
  const std::size_t index = LogicalSector(track, sector);
  if (index >= disk.states.size()) return false;
  const SectorState held = disk.states[index];
  if (held == SectorState::Good) return false;
  if (held == SectorState::Damaged && state == SectorState::Damaged) return false;
  disk.states[index] = state;
  std::memcpy(disk.bytes.data() + index * kSectorSize, data, kSectorSize);
  return true;
}

}  // namespace morvex
