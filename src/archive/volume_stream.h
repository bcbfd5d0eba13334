// volume_stream.h: the archive as one byte stream across its volumes. Opens, checks and closes
// each volume in turn and tells a clean end from a truncated archive or a missing volume; knows
// nothing about entries.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace morvex {

inline constexpr uint32_t kArchiveNameSize = 260;
inline constexpr uint32_t kFullVolumeLength = 65280;  // 255 sectors: only such a volume has a next
inline constexpr uint8_t kMaxVolumes = 10;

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
  char ownName[9] = {};      // the first volume's `name`, made printable
};

// Closes the open volume, opens the next one and checks it (size, checksum, sector field, length,
// then the marker: "ZIP" at header offsets 8 to 10 in the first volume, "********ZIP" at 0 to 10
// in later ones). Returns 0, or FatalError 1 (it does not open), 2, 3 (its header could not be
// read in full), 5 (an eleventh volume) or 6.
[[nodiscard]] int OpenNextVolume(ArchiveStream& stream, Host& platform);

// Copies the next `count` stream bytes to `destination`, moving on to the next volume as one
// runs out. Returns -1 when all arrived (at once for a count of 0), 0 when the archive had
// already ended cleanly, else a FatalError: 1, 2, 3 (ended inside the request, or a volume came
// up short), 4 (the next volume is missing inside the request), 5 or 6.
[[nodiscard]] int ReadStream(ArchiveStream& stream, Host& platform, uint8_t* destination,
                             uint32_t count);

// Closes the open volume, if any.
void CloseVolume(ArchiveStream& stream, Host& platform);

}  // namespace morvex
