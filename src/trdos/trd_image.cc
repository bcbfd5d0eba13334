// trd_image.cc: the .trd catalogue reader.
#include "trdos/trd_image.h"

#include <algorithm>

#include "archive/hobeta_header.h"

namespace morvex {
namespace {}  // namespace

int ReadTrdImage(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files,
                 TrdDiskInfo& info) {
  if (size != kTrdImageSize) return kTrdWrongSize;
  std::vector<TrdosFile> found;
  for (uint32_t index = 0; index < kTrdCatalogueEntries; ++index) {
    const uint8_t* entry = bytes + index * kTrdCatalogueEntrySize;
    if (entry[0] == kEndOfCatalogue) break;
    if (entry[0] == kDeletedFile) continue;
    TrdosFile file;
    LoadCatalogueValues(entry, file);
    // A sector number past 15 is not a valid place, but the position arithmetic below still
    // bounds every read by the image's size.
    const uint32_t firstSector = uint32_t{entry[15]} * kTrdSectorsPerTrack + entry[14];
    const uint32_t offset = firstSector * kSectorSize;
    const uint32_t dataSize = uint32_t{file.sectors} * kSectorSize;
    if (offset > kTrdImageSize || dataSize > kTrdImageSize - offset) return kTrdFileOutsideImage;
    file.data.assign(bytes + offset, bytes + offset + dataSize);
    found.push_back(std::move(file));
  }
  const uint8_t* sector8 = bytes + kTrdDiskInfoOffset;
  info.firstFreeSector = sector8[kTrdFirstFreeSectorField];
  info.firstFreeTrack = sector8[kTrdFirstFreeTrackField];
  info.diskType = sector8[kTrdDiskTypeField];
  info.fileCount = sector8[kTrdFileCountField];
  info.freeSectors = ReadLittle16(sector8 + kTrdFreeSectorsField);
  info.trdosId = sector8[kTrdosIdField];
  info.deletedCount = sector8[kTrdDeletedCountField];
  const uint8_t* label = sector8 + kTrdLabelField;
  std::copy(label, label + info.label.size(), info.label.begin());
  for (TrdosFile& file : found) files.push_back(std::move(file));
  return kTrdosOk;
}

}  // namespace morvex
