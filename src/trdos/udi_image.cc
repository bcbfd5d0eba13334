// udi_image.cc: the .udi reader: the tracks in turn, and on each MFM track its marks and fields.
#include "trdos/udi_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "archive/format.h"
#include "trdos/crc16.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

// One track's bytes and its mark map, both inside the file.
struct MfmTrack {
  const uint8_t* bytes;
  const uint8_t* marks;
  std::size_t length;
};

bool IsMark(const MfmTrack& track, std::size_t at) {
  return track.bytes[at] == kMfmSyncByte && ((track.marks[at / 8] >> (at % 8)) & 1) != 0;
}

// The CRC of a field that opens with three sync bytes and `mark`, over `size` bytes after it.
uint16_t FieldCrc(uint8_t mark, const uint8_t* bytes, std::size_t size) {
  const uint8_t opening[4] = {kMfmSyncByte, kMfmSyncByte, kMfmSyncByte, mark};
  return MfmCrc16(bytes, size, MfmCrc16(opening, sizeof opening));
}

// Finds the sectors of one MFM track and places its TR-DOS ones as logical track `logical`.
// Every step moves forward, past a field or by at least a byte, so a track whose marks never
// sync, or whose fields run past its end, is read in one pass.
void ReadMfmTrack(const MfmTrack& track, uint32_t logical, DiskSectors& disk) {
  bool haveId = false;
  uint8_t number = 0;
  uint8_t sizeCode = 0;
  std::size_t at = 0;
  while (at < track.length) {
    if (!IsMark(track, at)) {
      ++at;
      continue;
    }
    while (at < track.length && IsMark(track, at)) ++at;
    if (at == track.length) break;
    const uint8_t mark = track.bytes[at++];
    if (mark == kMfmIdMark) {
      haveId = false;
      if (track.length - at < 6) break;
      const uint8_t* id = track.bytes + at;
      if (FieldCrc(mark, id, 4) == ((id[4] << 8) | id[5])) {
        haveId = true;
        number = id[2];
        sizeCode = id[3];
        at += 6;
      }
      continue;
    }
    if ((mark != kMfmDataMark && mark != kMfmDeletedMark) || !haveId) continue;
    haveId = false;
    // The controller takes the field's size from the low two bits of N.
    const std::size_t fieldSize = std::size_t{128} << (sizeCode & 3);
    const bool trDosSector =
        number >= 1 && number <= kDiskSectorsPerTrack && fieldSize == kSectorSize;
    const std::size_t present = std::min(fieldSize, track.length - at);
    if (trDosSector) {
      std::array<uint8_t, kSectorSize> data{};
      std::memcpy(data.data(), track.bytes + at, present);
      bool good = false;
      if (track.length - at >= fieldSize + 2) {
        const uint8_t* crc = track.bytes + at + fieldSize;
        good = FieldCrc(mark, track.bytes + at, fieldSize) == ((crc[0] << 8) | crc[1]);
      }
      PlaceSector(disk, logical, number - 1u, data.data(),
                  good ? SectorState::Good : SectorState::Damaged);
    }
    at += present;
  }
}

// The eight steps of the closing CRC-32 over one byte, as one map of the register: each step
// (shift right keeping the sign bit, then the polynomial where bit 0 was set) is linear, so the
// eight are the sum of what they make of each byte of the register, kept in four tables.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeUdiCrcSteps() {
  std::array<std::array<uint32_t, 256>, 4> steps{};
  for (uint32_t lane = 0; lane < 4; ++lane) {
    for (uint32_t value = 0; value < 256; ++value) {
      uint32_t crc = value << (8 * lane);
      for (int bit = 0; bit < 8; ++bit) {
        const uint32_t mask = (crc & 1) != 0 ? 0xEDB88320 : 0;
        crc = ((crc >> 1) | (crc & 0x80000000)) ^ mask;
      }
      steps[lane][value] = crc;
    }
  }
  return steps;
}

constexpr std::array<std::array<uint32_t, 256>, 4> kUdiCrcSteps = MakeUdiCrcSteps();

}  // namespace

uint16_t MfmCrc16(const uint8_t* bytes, std::size_t size, uint16_t crc) {
  return MsbFirstCrc16<0x1021>(bytes, size, crc);
}

uint32_t UdiCrc32(const uint8_t* bytes, std::size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    const uint32_t x = crc ^ ~uint32_t{bytes[i]};
    crc = ~(kUdiCrcSteps[0][x & 0xFF] ^ kUdiCrcSteps[1][(x >> 8) & 0xFF] ^
            kUdiCrcSteps[2][(x >> 16) & 0xFF] ^ kUdiCrcSteps[3][x >> 24]);
  }
  return crc;
}

bool IsUdiImage(const uint8_t* head, std::size_t headSize) {
  return headSize >= 4 && (std::memcmp(head, kUdiSignature, 4) == 0 ||
                           std::memcmp(head, kUdiCompressedSignature, 4) == 0);
}

int ReadUdiImage(const uint8_t* bytes, std::size_t size, DiskSectors& disk) {
  if (size >= 4 && std::memcmp(bytes, kUdiCompressedSignature, 4) == 0) return kUdiCompressed;
  if (size < 4 || std::memcmp(bytes, kUdiSignature, 4) != 0) return kUdiNoSignature;
  if (size < kUdiHeaderSize) return kUdiTruncated;
  if (bytes[8] > 1) return kUdiUnknownVersion;
  if (bytes[10] > 1) return kUdiBadGeometry;
  const uint32_t cylinders = uint32_t{bytes[9]} + 1;
  const uint32_t sides = uint32_t{bytes[10]} + 1;
  const uint64_t stated = ReadLittle32(bytes + 4);
  const uint64_t extra = ReadLittle32(bytes + 12);
  if (kUdiHeaderSize + extra > size) return kUdiTruncated;

  DiskSectors read;
  StartDiskSectors(read, cylinders, sides);
  // The tracks end where the file says, or where it ends when it is cut.
  const uint64_t end = std::min<uint64_t>(stated, size);
  uint64_t position = kUdiHeaderSize + extra;
  const uint32_t tracks = read.cylinders * read.sides;
  uint32_t track = 0;
  for (; track < tracks; ++track) {
    if (position + kUdiTrackHeaderSize > end) break;
    const uint8_t type = bytes[position];
    const uint64_t length = ReadLittle16(bytes + position + 1);
    const uint64_t mapSize = (length + 7) / 8;
    const uint64_t next = position + kUdiTrackHeaderSize + length + mapSize;
    if (next > end) break;
    if (type == kUdiMfmTrack) {
      const uint8_t* trackBytes = bytes + position + kUdiTrackHeaderSize;
      ReadMfmTrack(MfmTrack{trackBytes, trackBytes + length, static_cast<std::size_t>(length)},
                   track, read);
    }
    position = next;
  }
  if (track < tracks) {
    read.notes.push_back("the image ends inside track " + std::to_string(track) +
                         ": the tracks from there on are missing");
  }
  if (cylinders > read.cylinders) {
    read.notes.push_back("cylinders past the " + std::to_string(kDiskMaxCylinders) +
                         "th are passed over");
  }
  if (stated + 4 > size) {
    read.notes.push_back("the image is shorter than its header says (" + std::to_string(size) +
                         " bytes, not " + std::to_string(stated + 4) + ")");
  } else {
    if (stated + 4 < size) {
      read.notes.push_back(std::to_string(size - stated - 4) +
                           " bytes after the closing CRC-32 are passed over");
    }
    if (UdiCrc32(bytes, stated) != ReadLittle32(bytes + stated)) {
      read.notes.push_back(
          "the closing CRC-32 does not match; the sectors are checked by their own CRCs");
    }
  }
  disk = std::move(read);
  return kTrdosOk;
}

}  // namespace morvex
