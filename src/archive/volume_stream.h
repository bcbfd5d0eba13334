// volume_stream.h: the archive as one byte stream across its volumes. Opens, checks and closes
// each volume in turn and tells a clean end from a truncated archive or a missing volume; writes
// the header that a volume is checked by. Knows nothing about entries.
#pragma once

#include <array>
#include <cstdint>

#include "archive/fatal_error.h"
#include "archive/format.h"
#include "platform/platform.h"

namespace morvex {

inline constexpr uint32_t kArchiveNameSize = 260;

enum class ArchiveMode : uint8_t {
  Unresolved = 0,   // before the name is resolved
  Single = 1,       // the one file NAME.$Z
  MultiVolume = 2,  // numbered volumes; another may follow the open one
  LastVolume = 3,   // numbered volumes; the open one is the last
};

struct ArchiveStream {
  ArchiveMode mode = ArchiveMode::Unresolved;
  // The current volume's file name; in MultiVolume mode its last character is the volume digit.
  char archiveName[kArchiveNameSize] = {};
  FileHandle volumeFile;
  uint32_t bytesLeft = 0;    // stream bytes the open volume still holds, from its `length`
  uint8_t volumeNumber = 0;  // volumes opened so far in MultiVolume mode: the next digit
  char ownName[kTrdosNameSize + 1] = {};      // the first volume's `name`, made printable
  uint8_t ownNameBytes[kTrdosNameSize] = {};  // the same as it stands in the header
  // A companion's --ignore-checksum: a volume whose header checksum alone is wrong is read, and
  // counted. morvex itself never sets it.
  bool ignoreChecksum = false;
  uint8_t checksumsIgnored = 0;  // volumes read so in spite of their checksum
};

// Closes the open volume, opens the next one and checks it (size, checksum, sector field, length,
// then the marker: "ZIP" at header offsets 8 to 10 in the first volume, "********ZIP" at 0 to 10
// in later ones). Returns kNoFatalError, or FatalError 1 (it does not open), 2, 3 (its header could
// not be read in full), 5 (an eleventh volume) or 6.
[[nodiscard]] FatalError OpenNextVolume(ArchiveStream& stream, Host& host);

// Copies the next `count` stream bytes to `destination`, moving on to the next volume as one
// runs out. Returns -1 when all arrived (at once for a count of 0), 0 when the archive had
// already ended cleanly, else a FatalError: 1, 2, 3 (ended inside the request, or a volume came
// up short), 4 (the next volume is missing inside the request), 5 or 6.
[[nodiscard]] StreamResult ReadStream(ArchiveStream& stream, Host& host, uint8_t* destination,
                                      uint32_t count);

// Closes the open volume, if any.
void CloseVolume(ArchiveStream& stream, Host& host);

// Writes the 17-byte Hobeta header of volume `volumeNumber` (0 for the first volume and for a
// single archive) whose share of the stream is `length` bytes, 1 to kMaxFileBytes: the first
// carries `ownName` and the first-volume marker, a later one the later-volume marker; the
// sector count is the fewest sectors that hold the share. Such a header passes OpenNextVolume's
// checks in a file of that many sectors.
void WriteVolumeHeader(uint8_t volumeNumber, const std::array<uint8_t, kTrdosNameSize>& ownName,
                       uint32_t length, uint8_t* header);

}  // namespace morvex
