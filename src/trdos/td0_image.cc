// td0_image.cc: the TeleDisk reader: the volumes' headers, the stream (expanded when compressed)
// and the tracks and sector blocks in it.
#include "trdos/td0_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "archive/format.h"
#include "trdos/crc16.h"
#include "trdos/td0_lzhuf.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

enum class Encoding : uint8_t { Raw = 0, Repeats = 1, Runs = 2 };

// What decoding one data block gave: the sector's bytes (zero past what the block held) and
// whether they are all there, exactly.
enum class BlockResult { Whole, Short, TooLong, UnknownEncoding };

// Decodes the block `block` (`size` bytes: the encoding, then its bytes) into the `sectorSize`
// bytes at `out`. No encoding writes past `sectorSize` bytes: a block that would is TooLong.
BlockResult DecodeBlock(const uint8_t* block, std::size_t size, uint8_t* out,
                        std::size_t sectorSize) {
  std::memset(out, 0, sectorSize);
  if (size == 0) return BlockResult::Short;
  const uint8_t* at = block + 1;
  const uint8_t* end = block + size;
  std::size_t written = 0;
  const auto repeat = [&](const uint8_t* pattern, std::size_t length, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (sectorSize - written < length) return false;
      std::memcpy(out + written, pattern, length);
      written += length;
    }
    return true;
  };
  switch (static_cast<Encoding>(block[0])) {
    case Encoding::Raw: {
      const std::size_t length = static_cast<std::size_t>(end - at);
      if (length > sectorSize) return BlockResult::TooLong;
      std::memcpy(out, at, length);
      written = length;
      break;
    }
    case Encoding::Repeats:
      while (end - at >= 4) {
        if (!repeat(at + 2, 2, ReadLittle16(at))) return BlockResult::TooLong;
        at += 4;
      }
      break;
    case Encoding::Runs:
      while (at < end) {
        const uint32_t code = *at++;
        if (code == 0) {
          if (at == end) return BlockResult::Short;
          const std::size_t length = *at++;
          if (static_cast<std::size_t>(end - at) < length) return BlockResult::Short;
          if (!repeat(at, length, 1)) return BlockResult::TooLong;
          at += length;
          continue;
        }
        // A pattern longer than any sector cannot repeat in one.
        if (code > 13) return BlockResult::TooLong;
        const std::size_t length = std::size_t{1} << code;
        if (end - at < 1 || static_cast<std::size_t>(end - at - 1) < length) {
          return BlockResult::Short;
        }
        const std::size_t count = *at++;
        if (!repeat(at, length, count)) return BlockResult::TooLong;
        at += length;
      }
      break;
    default:
      return BlockResult::UnknownEncoding;
  }
  return written == sectorSize ? BlockResult::Whole : BlockResult::Short;
}

const char* BlockTrouble(BlockResult result) {
  switch (result) {
    case BlockResult::Short:
      return "decodes to fewer bytes than its sector holds";
    case BlockResult::TooLong:
      return "decodes to more bytes than its sector holds";
    case BlockResult::UnknownEncoding:
      return "has an encoding of an unknown kind";
    case BlockResult::Whole:
      break;
  }
  return "";
}

// Reads the tracks of the stream `stream` (`stepping` from the first header) into `disk`, sized
// for the most cylinders and sides a disk has, with the notes for what it read past. Sets
// `cylinders` to one more than the last cylinder read and `twoSides` when a track of head 1 came.
void ReadStream(const std::vector<uint8_t>& stream, uint8_t stepping, DiskSectors& disk,
                uint32_t& cylinders, bool& twoSides) {
  std::vector<std::string>& notes = disk.notes;
  const std::size_t size = stream.size();
  const uint8_t* bytes = stream.data();
  std::size_t at = 0;
  const auto cut = [&notes] {
    notes.push_back("the image ends before its end marker: the tracks from there on are missing");
  };
  if ((stepping & kTd0CommentFlag) != 0) {
    if (size < kTd0CommentHeaderSize) return cut();
    const std::size_t length = ReadLittle16(bytes + 2);
    if (size - kTd0CommentHeaderSize < length) return cut();
    if (TeleDiskCrc16(bytes + 2, kTd0CommentHeaderSize - 2 + length) != ReadLittle16(bytes)) {
      notes.push_back("the comment's CRC does not match");
    }
    at = kTd0CommentHeaderSize + length;
  }
  bool noteBadTrackCrc = true;
  bool noteFarCylinder = true;
  uint32_t badBlocks = 0;
  const auto noteBadBlocks = [&] {
    if (badBlocks > 1) notes.push_back(std::to_string(badBlocks - 1) + " more such data blocks");
  };
  std::array<uint8_t, kSectorSize> data;
  for (;;) {
    if (at >= size || (bytes[at] != kTd0EndOfImage && size - at < kTd0TrackHeaderSize)) {
      noteBadBlocks();
      return cut();
    }
    const uint32_t sectors = bytes[at];
    if (sectors == kTd0EndOfImage) return noteBadBlocks();
    const uint32_t cylinder = bytes[at + 1];
    const uint32_t head = bytes[at + 2] & 0x7F;
    if ((TeleDiskCrc16(bytes + at, 3) & 0xFF) != bytes[at + 3] && noteBadTrackCrc) {
      notes.push_back("a track header's CRC does not match (cylinder " + std::to_string(cylinder) +
                      ", head " + std::to_string(head) + ")");
      noteBadTrackCrc = false;
    }
    at += kTd0TrackHeaderSize;
    if (cylinder < kDiskMaxCylinders && head < kDiskMaxSides) {
      cylinders = std::max(cylinders, cylinder + 1);
      if (head == 1) twoSides = true;
    }
    if (cylinder >= kDiskMaxCylinders && noteFarCylinder) {
      notes.push_back("cylinders past the " + std::to_string(kDiskMaxCylinders) +
                      "th are passed over");
      noteFarCylinder = false;
    }
    for (uint32_t index = 0; index < sectors; ++index) {
      if (size - at < kTd0SectorHeaderSize) {
        noteBadBlocks();
        return cut();
      }
      const uint8_t* header = bytes + at;
      at += kTd0SectorHeaderSize;
      const uint8_t number = header[2];
      const uint8_t sizeCode = header[3];
      const uint8_t flags = header[4];
      if ((flags & kTd0NoDataFlags) != 0) continue;
      const std::size_t blockSize = size - at < 2 ? 0 : ReadLittle16(bytes + at);
      if (size - at < 2 || size - at - 2 < blockSize) {
        noteBadBlocks();
        return cut();
      }
      at += 2;
      const uint8_t* block = bytes + at;
      at += blockSize;
      const bool trDosSector = number >= 1 && number <= kDiskSectorsPerTrack && sizeCode == 1 &&
                               cylinder < kDiskMaxCylinders && head < kDiskMaxSides;
      if (!trDosSector) continue;
      const BlockResult result = DecodeBlock(block, blockSize, data.data(), kSectorSize);
      SectorState state = SectorState::Good;
      if (result != BlockResult::Whole) {
        state = SectorState::Damaged;
        if (++badBlocks == 1) {
          notes.push_back("the data block of sector " + std::to_string(number) + " on cylinder " +
                          std::to_string(cylinder) + ", head " + std::to_string(head) + " " +
                          BlockTrouble(result));
        }
      } else if ((flags & kTd0CrcError) != 0 ||
                 (TeleDiskCrc16(data.data(), kSectorSize) & 0xFF) != header[5]) {
        state = SectorState::Damaged;
      }
      PlaceSector(disk, cylinder * kDiskMaxSides + head, number - 1u, data.data(), state);
    }
  }
}

}  // namespace

uint16_t TeleDiskCrc16(const uint8_t* bytes, std::size_t size, uint16_t crc) {
  return MsbFirstCrc16<0xA097>(bytes, size, crc);
}

bool IsTd0Image(const uint8_t* head, std::size_t headSize) {
  if (headSize < kTd0HeaderSize) return false;
  if (!(head[0] == 'T' && head[1] == 'D') && !(head[0] == 't' && head[1] == 'd')) return false;
  return TeleDiskCrc16(head, kTd0HeaderSize - 2) == ReadLittle16(head + kTd0HeaderSize - 2);
}

int ReadTd0Volumes(std::span<const Td0Volume> volumes, DiskSectors& disk) {
  if (volumes.empty()) return kTd0NoSignature;
  std::vector<uint8_t> stream;
  for (std::size_t index = 0; index < volumes.size(); ++index) {
    const Td0Volume& volume = volumes[index];
    const uint8_t* header = volume.bytes;
    if (volume.size < 2 ||
        !((header[0] == 'T' && header[1] == 'D') || (header[0] == 't' && header[1] == 'd'))) {
      return index == 0 ? kTd0NoSignature : kTd0BadVolume;
    }
    if (!IsTd0Image(header, volume.size)) return kTd0BadHeader;
    if (header[0] == 't' && header[4] < kTd0FirstAdvancedVersion) return kTd0OldCompression;
    const uint8_t* first = volumes[0].bytes;
    if (index > 0 && (header[0] != first[0] || header[2] != index || header[3] != first[3])) {
      return kTd0BadVolume;
    }
    if (stream.size() + (volume.size - kTd0HeaderSize) > kTd0LargestStream) return kTd0TooLarge;
    stream.insert(stream.end(), header + kTd0HeaderSize, header + volume.size);
  }
  const uint8_t* first = volumes[0].bytes;
  if (first[0] == 't') {
    // The compressed stream runs on across the volumes as one.
    std::vector<uint8_t> expanded;
    if (!ExpandLzhuf(stream.data(), stream.size(), kTd0LargestStream, expanded)) {
      return kTd0TooLarge;
    }
    stream = std::move(expanded);
  }
  // The tracks come in any order, so they go into a disk of every cylinder and side first; then
  // the disk keeps the cylinders and sides the image had.
  DiskSectors full;
  StartDiskSectors(full, kDiskMaxCylinders, kDiskMaxSides);
  uint32_t cylinders = 0;
  bool twoSides = first[9] != 1;
  ReadStream(stream, first[7], full, cylinders, twoSides);
  const uint32_t sides = twoSides ? 2 : 1;
  DiskSectors read;
  StartDiskSectors(read, cylinders, sides);
  for (uint32_t cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (uint32_t head = 0; head < sides; ++head) {
      const std::size_t from = LogicalSector(cylinder * kDiskMaxSides + head, 0);
      const std::size_t to = LogicalSector(cylinder * sides + head, 0);
      std::copy_n(full.states.begin() + from, kDiskSectorsPerTrack, read.states.begin() + to);
      std::copy_n(full.bytes.begin() + from * kSectorSize, kDiskSectorsPerTrack * kSectorSize,
                  read.bytes.begin() + to * kSectorSize);
    }
  }
  read.notes = std::move(full.notes);
  disk = std::move(read);
  return kTrdosOk;
}

int ReadTd0Image(const uint8_t* bytes, std::size_t size, DiskSectors& disk) {
  const Td0Volume volume{bytes, size};
  return ReadTd0Volumes(std::span<const Td0Volume>(&volume, 1), disk);
}

}  // namespace morvex
