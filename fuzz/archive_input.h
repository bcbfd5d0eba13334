// archive_input.h: how archive_fuzzer reads its input as a set of archive volumes and a fault to
// inject, and the inverse, which the seed generator uses. Header-only: both link it.
//
// Input layout:
//   byte 0    layout: bits 0-3  volume count - 1, taken modulo 10
//                     bit 4     with one volume: the single archive GAME.$Z, not GAME.$Z0
//                     bit 5     the harness writes each volume's Hobeta header itself; each chunk
//                               is then the volume's share of the archive stream
//                     bit 6     the name is typed with an extension (GAME.$Z, or GAME.$Z5 for a
//                               set), else as GAME
//                     bit 7     the archive is named ________ in place of GAME: a name that
//                               extracted entries can take (an entry "********" of type Z)
//   byte 1    fault, taken modulo 8: 1 the heap refuses, 2 writes fail, 3 reads fail, else none
//   bytes 2-3 the fault's budget, little-endian: allocations (modulo 32) or bytes that succeed
//   then      3 bytes per volume but the last: its chunk size, little-endian, cut to what is left
//             (and, with harness headers, to 65280)
//   rest      the chunks in volume order; the last volume takes what is left
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "platform/memory_host.h"
#include "platform/platform.h"

namespace morvex::fuzz {

inline constexpr uint8_t kLayoutSingle = 0x10;
inline constexpr uint8_t kLayoutHarnessHeaders = 0x20;
inline constexpr uint8_t kLayoutTypedExtension = 0x40;
inline constexpr uint8_t kLayoutEntryLikeName = 0x80;

enum class Fault : uint8_t { None = 0, Heap = 1, Write = 2, Read = 3 };

struct ArchiveInput {
  std::vector<MemoryFile> volumes;
  std::string typedName;
  Fault fault = Fault::None;
  long budget = -1;
};

// A volume file around one share of the stream: the header that a real archiver writes
// ("ZIP" in the first volume, "********ZIP" in later ones), then the share in whole sectors.
inline std::vector<uint8_t> MakeVolumeFile(std::size_t volumeIndex, const uint8_t* share,
                                           std::size_t shareSize) {
  const std::size_t sectors = (shareSize + kSectorSize - 1) / kSectorSize;
  std::vector<uint8_t> file(kHobetaHeaderSize + sectors * kSectorSize, 0);
  const char* name = volumeIndex == 0 ? "FUZZ    " : "********";
  for (int i = 0; i < 8; ++i) file[i] = static_cast<uint8_t>(name[i]);
  file[8] = 'Z';
  file[9] = 'I';
  file[10] = 'P';
  file[11] = static_cast<uint8_t>(shareSize & 0xFF);
  file[12] = static_cast<uint8_t>(shareSize >> 8);
  file[13] = 0;
  file[14] = static_cast<uint8_t>(sectors);
  StoreHobetaChecksum(file.data());
  for (std::size_t i = 0; i < shareSize; ++i) file[kHobetaHeaderSize + i] = share[i];
  return file;
}

inline ArchiveInput DecodeArchiveInput(const uint8_t* data, std::size_t size) {
  ArchiveInput input;
  if (size < 4) return input;
  const uint8_t layout = data[0];
  const std::size_t count = (layout & 0x0F) % 10 + 1;
  const bool single = count == 1 && (layout & kLayoutSingle) != 0;
  const bool harnessHeaders = (layout & kLayoutHarnessHeaders) != 0;
  const std::string base = (layout & kLayoutEntryLikeName) != 0 ? "________" : "GAME";
  input.fault = static_cast<Fault>(data[1] % 8 <= 3 ? data[1] % 8 : 0);
  const long budget = data[2] | (data[3] << 8);
  input.budget = input.fault == Fault::Heap ? budget % 32 : budget;
  if (input.fault == Fault::None) input.budget = -1;

  std::size_t position = 4;
  std::vector<std::size_t> chunkSizes;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::size_t chunk = 0;
    if (position + 3 <= size) {
      chunk = data[position] | (data[position + 1] << 8) |
              (static_cast<std::size_t>(data[position + 2]) << 16);
    }
    position = position + 3 <= size ? position + 3 : size;
    chunkSizes.push_back(chunk);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t left = size - position;
    std::size_t chunk = i + 1 < count ? chunkSizes[i] : left;
    if (chunk > left) chunk = left;
    if (harnessHeaders && chunk > 65280) chunk = 65280;
    MemoryFile volume;
    volume.name = single ? base + ".$Z" : base + ".$Z" + std::to_string(i);
    if (harnessHeaders) {
      volume.bytes = MakeVolumeFile(i, data + position, chunk);
    } else {
      volume.bytes.assign(data + position, data + position + chunk);
    }
    position += chunk;
    input.volumes.push_back(std::move(volume));
  }
  const bool typedExtension = (layout & kLayoutTypedExtension) != 0;
  input.typedName = !typedExtension ? base : single ? base + ".$Z" : base + ".$Z5";
  return input;
}

// The input that DecodeArchiveInput turns into these chunks (each chunk a whole volume file, or,
// with kLayoutHarnessHeaders, a volume's share of the stream).
inline std::vector<uint8_t> EncodeArchiveInput(uint8_t layoutFlags, Fault fault, uint16_t budget,
                                               const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(((chunks.size() - 1) & 0x0F) | layoutFlags));
  out.push_back(static_cast<uint8_t>(fault));
  out.push_back(static_cast<uint8_t>(budget & 0xFF));
  out.push_back(static_cast<uint8_t>(budget >> 8));
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
    const std::size_t chunk = chunks[i].size();
    out.push_back(static_cast<uint8_t>(chunk & 0xFF));
    out.push_back(static_cast<uint8_t>((chunk >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>((chunk >> 16) & 0xFF));
  }
  for (const std::vector<uint8_t>& chunk : chunks)
    out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

}  // namespace morvex::fuzz
