// trd_image.cc: the .trd image as logical sectors.
#include "trdos/trd_image.h"

#include <algorithm>
#include <cstring>

namespace morvex {
namespace {

constexpr uint32_t kSides = 2;
constexpr uint32_t kCylinderSectors = kSides * kTrdSectorsPerTrack;

}  // namespace

int ReadTrdHeadSectors(const uint8_t* head, std::size_t headSize, uint64_t imageSize,
                       DiskSectors& disk) {
  if (imageSize < uint64_t{kTrdCatalogueSectors} * kSectorSize ||
      headSize < std::min<uint64_t>(imageSize, kTrdCatalogueSectors * kSectorSize)) {
    return kTrdNoCatalogue;
  }
  if (imageSize > kTrdLargestImage) return kTrdTooLarge;
  const uint64_t whole = imageSize / kSectorSize;
  const uint32_t cylinders =
      static_cast<uint32_t>((imageSize + kCylinderSectors * kSectorSize - 1) /
                            (uint64_t{kCylinderSectors} * kSectorSize));
  DiskSectors read;
  read.cylinders = cylinders;
  read.sides = kSides;
  const std::size_t sectors = std::size_t{cylinders} * kCylinderSectors;
  read.bytes.assign(sectors * kSectorSize, 0);
  // A sector cut inside counts as missing, as every sector after the image's end does.
  read.states.assign(sectors, SectorState::Missing);
  std::fill_n(read.states.begin(), static_cast<std::size_t>(whole), SectorState::Good);
  const std::size_t copied =
      static_cast<std::size_t>(std::min<uint64_t>({headSize, imageSize, whole * kSectorSize}));
  if (copied > 0) std::memcpy(read.bytes.data(), head, copied);
  disk = std::move(read);
  return kTrdosOk;
}

int ReadTrdSectors(const uint8_t* bytes, std::size_t size, DiskSectors& disk) {
  return ReadTrdHeadSectors(bytes, size, size, disk);
}

uint64_t TrdBytesInUse(const uint8_t* head, std::size_t headSize) {
  if (headSize < std::size_t{kTrdCatalogueSectors} * kSectorSize) return 0;
  uint64_t end = uint64_t{kTrdCatalogueSectors} * kSectorSize;
  for (uint32_t index = 0; index < kTrdCatalogueEntries; ++index) {
    const uint8_t* entry = head + index * kTrdCatalogueEntrySize;
    if (entry[0] == kEndOfCatalogue) break;
    if (entry[0] == kDeletedFile || entry[14] >= kTrdSectorsPerTrack) continue;
    const uint64_t offset = LogicalSector(entry[15], entry[14]) * uint64_t{kSectorSize};
    end = std::max(end, std::min(offset + uint64_t{entry[13]} * kSectorSize, kTrdLargestImage));
  }
  return end;
}

int ReadTrdCatalogue(const uint8_t* bytes, std::size_t size, DiskCatalogue& catalogue) {
  DiskSectors disk;
  const int read = ReadTrdSectors(bytes, size, disk);
  if (read != kTrdosOk) return read;
  return ReadDiskCatalogue(disk, catalogue);
}

int ReadTrdImage(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files,
                 TrdDiskInfo& info) {
  DiskCatalogue catalogue;
  const int read = ReadTrdCatalogue(bytes, size, catalogue);
  if (read != kTrdosOk) return read;
  MoveLiveFiles(catalogue, files);
  info = catalogue.info;
  return kTrdosOk;
}

}  // namespace morvex
