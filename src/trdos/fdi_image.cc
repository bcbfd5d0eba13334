// fdi_image.cc: the .fdi reader.
#include "trdos/fdi_image.h"

#include <cstring>
#include <string>
#include <utility>

#include "archive/format.h"
#include "trdos/trdos_file.h"

namespace morvex {

bool IsFdiImage(const uint8_t* head, std::size_t headSize) {
  if (headSize < kFdiHeaderSize || std::memcmp(head, kFdiSignature, 3) != 0) return false;
  const uint16_t heads = ReadLittle16(head + 6);
  return ReadLittle16(head + 4) > 0 && (heads == 1 || heads == 2);
}

int ReadFdiImage(const uint8_t* bytes, std::size_t size, DiskSectors& disk) {
  if (size < 3 || std::memcmp(bytes, kFdiSignature, 3) != 0) return kFdiNoSignature;
  if (size < kFdiHeaderSize) return kFdiTruncated;
  const uint32_t cylinders = ReadLittle16(bytes + 4);
  const uint32_t heads = ReadLittle16(bytes + 6);
  if (cylinders == 0 || heads == 0 || heads > kDiskMaxSides) return kFdiBadGeometry;
  const uint64_t dataOffset = ReadLittle16(bytes + 10);
  uint64_t position = kFdiHeaderSize + uint64_t{ReadLittle16(bytes + 12)};

  DiskSectors read;
  StartDiskSectors(read, cylinders, heads);
  const uint32_t tracks = read.cylinders * read.sides;
  for (uint32_t track = 0; track < tracks; ++track) {
    if (position + kFdiTrackHeaderSize > size) return kFdiTruncated;
    const uint8_t* header = bytes + position;
    const uint64_t trackData = dataOffset + ReadLittle32(header);
    const uint32_t sectors = header[6];
    position += kFdiTrackHeaderSize;
    if (position + uint64_t{sectors} * kFdiSectorEntrySize > size) return kFdiTruncated;
    for (uint32_t index = 0; index < sectors; ++index) {
      const uint8_t* entry = bytes + position + index * kFdiSectorEntrySize;
      const uint8_t number = entry[2];
      const uint8_t sizeCode = entry[3];
      const uint8_t flags = entry[4];
      // A TR-DOS track holds sectors 1 to 16 of 256 bytes; anything else on it is not the
      // disk's (a protection's extra sector, a track of another system).
      if (number < 1 || number > kDiskSectorsPerTrack || sizeCode != 1) continue;
      if ((flags & kFdiNoData) != 0) continue;
      const uint64_t offset = trackData + ReadLittle16(entry + 5);
      if (offset > size || size - offset < kSectorSize) continue;
      const SectorState state =
          (flags & kFdiCrcGoodBits) != 0 ? SectorState::Good : SectorState::Damaged;
      PlaceSector(read, track, number - 1u, bytes + offset, state);
    }
    position += uint64_t{sectors} * kFdiSectorEntrySize;
  }
  if (cylinders > read.cylinders) {
    read.notes.push_back("cylinders past the " + std::to_string(kDiskMaxCylinders) +
                         "th are passed over");
  }
  disk = std::move(read);
  return kTrdosOk;
}

}  // namespace morvex
