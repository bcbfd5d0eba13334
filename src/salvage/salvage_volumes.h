// salvage_volumes.h: the volumes of a damaged set as the salvage reader takes them: Hobeta files
// held in memory, some missing, some cut short or with spoiled headers, laid out on the archive
// stream at the places the format gives them. Finding entries in that stream is salvage_reader's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/volume_stream.h"

namespace morvex {

// One volume file as the caller found it: the whole Hobeta file, header included. `bytes` null:
// the volume is missing.
struct SalvageVolume {
  const uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

// The volume rules that a salvaged volume may fail and still be read, one bit each.
enum VolumeRelaxation : uint8_t {
  kSizeRelaxed = 1 << 0,         // not 17 + 256 x m bytes (cut inside a sector, or padded)
  kChecksumRelaxed = 1 << 1,     // the header's checksum is wrong
  kSectorFieldRelaxed = 1 << 2,  // bytes 13 and 14 do not give the data part's size
  kLengthRelaxed = 1 << 3,       // `length` cannot be the volume's share: taken from elsewhere
  kMarkerRelaxed = 1 << 4,       // not the marker this volume should carry
  kCutShort = 1 << 5,            // the file ends before the end of its share
};

enum class VolumeState : uint8_t {
  Missing,  // not given
  Refused,  // given, but not read (see VolumeRefusal)
  Read,     // its share of the stream is in place, perhaps with relaxed rules
  Ignored,  // given, but after the volume that ends the set
};

enum class VolumeRefusal : uint8_t {
  None,
  NoData,           // 17 bytes or fewer: no data part at all
  TooLong,          // longer than any Hobeta file (17 + 256 x 256 bytes)
  FirstVolumeCopy,  // a sound first-volume header in a later volume's place
};

struct VolumeReading {
  VolumeState state = VolumeState::Missing;
  VolumeRefusal refusal = VolumeRefusal::None;
  uint8_t relaxed = 0;            // VolumeRelaxation bits
  uint32_t share = 0;             // stream bytes the volume stands for
  uint32_t present = 0;           // of them, the first `present` are in the file
  const uint8_t* data = nullptr;  // the file's data part (Read only)
};

// The stream laid out from its volumes. Volume k's share begins at k x 65280: every volume but the
// last is full, so a missing one stands for exactly 65280 bytes and the ones after it keep their
// places.
struct SalvageStream {
  bool single = false;      // one NAME.$Z rather than numbered volumes
  uint8_t volumeCount = 0;  // volumes that take part in the stream, the missing ones included
  VolumeReading volumes[kMaxVolumes];
  uint32_t end = 0;           // the stream's length as far as the volumes show it
  bool ownNameKnown = false;  // the first volume was read
  char ownName[9] = {};       // its name, made printable as morvex prints it
};

// The stream position where volume `volume` begins.
[[nodiscard]] inline uint32_t VolumeStart(uint8_t volume) {
  return static_cast<uint32_t>(volume) * kMaxFileBytes;
}

// Lays out the stream of `count` volumes (1 to 10, in order; `single` for one NAME.$Z). Relaxed:
// the size rule, the checksum, the sector field, the length (a volume with later ones is taken as
// full, the last one as far as its file or `length` goes), the marker. Refused: a file with no
// data part, one longer than any Hobeta file, and a sound first volume in a later place. A set
// ends with the first volume whose header is sound and which is not full; volumes after it are
// ignored, as morvex never reads them.
void LayOutSalvageStream(const SalvageVolume* volumes, uint8_t count, bool single,
                         SalvageStream& stream);

// True when stream position `position` (below stream.end) is held by a volume that was read.
[[nodiscard]] bool IsPresent(const SalvageStream& stream, uint32_t position);

// The end of the run of present bytes that holds `position` (present), across volume boundaries.
[[nodiscard]] uint32_t PresentRunEnd(const SalvageStream& stream, uint32_t position);

// The first present position at or after `position`, or stream.end when there is none.
[[nodiscard]] uint32_t NextPresent(const SalvageStream& stream, uint32_t position);

// Copies `count` present stream bytes from `position` to `destination`.
void CopyStreamBytes(const SalvageStream& stream, uint32_t position, uint32_t count,
                     uint8_t* destination);

}  // namespace morvex
