// trd_writer.cc: the .trd writer.
#include "trdos/trd_writer.h"

#include <algorithm>

#include "archive/catalogue_values.h"

namespace morvex {
namespace {}  // namespace

uint32_t TrdSectorsNeeded(const std::vector<TrdosFile>& files) {
  uint32_t sectors = 0;
  for (const TrdosFile& file : files) sectors += file.sectors;
  return sectors;
}

int BuildTrdImage(const std::vector<TrdosFile>& files,
                  const std::array<uint8_t, kTrdLabelSize>& label, std::vector<uint8_t>& image) {
  if (files.size() > kTrdMaxFiles) return kTrdTooManyFiles;
  const uint32_t needed = TrdSectorsNeeded(files);
  if (needed > kTrdFileSectors) return kTrdDiskFull;
  for (const TrdosFile& file : files) {
    if (NameReadsAsMark(file)) return kTrdNameIsAMark;
  }

  std::vector<uint8_t> bytes(kTrdImageSize, 0);
  // Sector numbers count from the image's start: logical track n x 16 + sector within it.
  uint32_t nextSector = kTrdFirstFileSector;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const TrdosFile& file = files[index];
    uint8_t* entry = bytes.data() + index * kTrdCatalogueEntrySize;
    StoreCatalogueValues(file, entry);
    entry[14] = static_cast<uint8_t>(nextSector % kTrdSectorsPerTrack);
    entry[15] = static_cast<uint8_t>(nextSector / kTrdSectorsPerTrack);
    CopyFileSectors(file, bytes.data() + std::size_t{nextSector} * kSectorSize);
    nextSector += file.sectors;
  }

  uint8_t* info = bytes.data() + kTrdDiskInfoOffset;
  const uint32_t freeSectors = kTrdFileSectors - needed;
  info[kTrdFirstFreeSectorField] = static_cast<uint8_t>(nextSector % kTrdSectorsPerTrack);
  info[kTrdFirstFreeTrackField] = static_cast<uint8_t>(nextSector / kTrdSectorsPerTrack);  // <= 160
  info[kTrdDiskTypeField] = kTrdDiskType80Tracks2Sides;
  info[kTrdFileCountField] = static_cast<uint8_t>(files.size());
  StoreLittle16(info + kTrdFreeSectorsField, static_cast<uint16_t>(freeSectors));
  info[kTrdosIdField] = kTrdosIdentifier;
  std::fill(info + 0xEA, info + 0xF3, uint8_t{' '});  // as TR-DOS formats a disk
  info[kTrdDeletedCountField] = 0;
  std::copy(label.begin(), label.end(), info + kTrdLabelField);
  image = std::move(bytes);
  return kTrdWritten;
}

uint32_t DiskTypeSectors(uint8_t diskType) {
  switch (diskType) {
    case 0x17:  // 40 tracks, 2 sides
    case 0x18:  // 80 tracks, 1 side
      return 1280;
    case 0x19:  // 40 tracks, 1 side
      return 640;
    default:
      return kTrdImageSize / kSectorSize;
  }
}

bool FindTrdRoom(const std::vector<uint8_t>& image, TrdRoom& room) {
  if (image.size() % kSectorSize != 0 || image.size() < kTrdCatalogueAreaSize ||
      image.size() > kTrdLargestImage) {
    return false;
  }
  const auto imageSectors = static_cast<uint32_t>(image.size() / kSectorSize);
  // Past every sector a catalogue file holds, and never inside track 0.
  uint32_t firstFree = kTrdFirstFileSector;
  uint32_t slot = 0;
  for (; slot < kTrdCatalogueEntries; ++slot) {
    const uint8_t* entry = image.data() + slot * kTrdCatalogueEntrySize;
    if (entry[0] == kEndOfCatalogue) break;
    if (entry[14] >= kTrdSectorsPerTrack) continue;  // at no place a disk has
    const auto start = static_cast<uint32_t>(LogicalSector(entry[15], entry[14]));
    firstFree = std::max(firstFree, start + entry[13]);
  }
  // The description may keep more aside, but a place past the disk's end says nothing.
  const uint8_t* info = image.data() + kTrdDiskInfoOffset;
  const auto described = static_cast<uint32_t>(
      LogicalSector(info[kTrdFirstFreeTrackField], info[kTrdFirstFreeSectorField]));
  if (info[kTrdFirstFreeSectorField] < kTrdSectorsPerTrack && described <= imageSectors) {
    firstFree = std::max(firstFree, described);
  }
  room.slot = slot;
  room.firstFreeSector = std::min(firstFree, imageSectors);
  room.files = kTrdCatalogueEntries - slot;
  room.sectors = imageSectors - room.firstFreeSector;
  return true;
}

void AppendToTrdImage(std::vector<uint8_t>& image, const TrdRoom& room,
                      const std::vector<TrdosFile>& files,
                      const std::array<uint8_t, kTrdLabelSize>& label) {
  uint32_t nextSector = room.firstFreeSector;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const TrdosFile& file = files[index];
    uint8_t* entry = image.data() + (room.slot + index) * kTrdCatalogueEntrySize;
    StoreCatalogueValues(file, entry);
    entry[14] = static_cast<uint8_t>(nextSector % kTrdSectorsPerTrack);
    entry[15] = static_cast<uint8_t>(nextSector / kTrdSectorsPerTrack);
    CopyFileSectors(file, image.data() + std::size_t{nextSector} * kSectorSize);
    nextSector += file.sectors;
  }
  uint8_t* info = image.data() + kTrdDiskInfoOffset;
  const uint32_t used = nextSector - room.firstFreeSector;
  info[kTrdFirstFreeSectorField] = static_cast<uint8_t>(nextSector % kTrdSectorsPerTrack);
  info[kTrdFirstFreeTrackField] = static_cast<uint8_t>(nextSector / kTrdSectorsPerTrack);
  info[kTrdFileCountField] = static_cast<uint8_t>(info[kTrdFileCountField] + files.size());
  StoreLittle16(info + kTrdFreeSectorsField, static_cast<uint16_t>(room.sectors - used));
  std::copy(label.begin(), label.end(), info + kTrdLabelField);
}

}  // namespace morvex
