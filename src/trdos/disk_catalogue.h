// disk_catalogue.h: the files of a TR-DOS disk as its catalogue lists them, read from the disk's
// logical sectors (DiskSectors), whatever image format those came from: the catalogue in sectors
// 0 to 7 of track 0, the disk's description in sector 8, each file's sectors found from its
// (track, sector) place. One rule for every image: what lies past the image's end is cut, what
// the image lacks or marks bad is damaged. Reading an image file into sectors is each format's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trdos/disk_sectors.h"
#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr uint32_t kTrdSectorsPerTrack = kDiskSectorsPerTrack;
inline constexpr uint32_t kTrdCatalogueEntries = 128;
inline constexpr uint32_t kTrdCatalogueSectors = 9;  // the catalogue and the description
inline constexpr uint32_t kTrdCatalogueAreaSize = kTrdCatalogueSectors * kSectorSize;

// Catalogue entry, 16 bytes, at offset 16 x n of track 0:
//   offset 0   8 bytes  name          first byte 0: end of the catalogue; 1: a deleted file
//   offset 8   1 byte   type
//   offset 9   2 bytes  start
//   offset 11  2 bytes  length
//   offset 13  1 byte   sectors
//   offset 14  1 byte   first sector  0 to 15, within its track
//   offset 15  1 byte   first track   logical track: cylinder x sides + side
inline constexpr uint32_t kTrdCatalogueEntrySize = 16;

// Disk description, the fields of sector 8 of track 0 (offsets within that sector):
//   0xE1 first free sector, 0xE2 first free track, 0xE3 disk type (0x16: 80 tracks, 2 sides),
//   0xE4 files in the catalogue (deleted ones included), 0xE5 free sectors (2 bytes),
//   0xE7 TR-DOS identifier (0x10), 0xF4 deleted files, 0xF5 disk label (8 bytes).
inline constexpr uint32_t kTrdDiskInfoOffset = 8 * kSectorSize;
inline constexpr uint32_t kTrdFirstFreeSectorField = 0xE1;
inline constexpr uint32_t kTrdFirstFreeTrackField = 0xE2;
inline constexpr uint32_t kTrdDiskTypeField = 0xE3;
inline constexpr uint32_t kTrdFileCountField = 0xE4;
inline constexpr uint32_t kTrdFreeSectorsField = 0xE5;
inline constexpr uint32_t kTrdosIdField = 0xE7;
inline constexpr uint32_t kTrdDeletedCountField = 0xF4;
inline constexpr uint32_t kTrdLabelField = 0xF5;
inline constexpr uint32_t kTrdLabelSize = 8;
inline constexpr uint8_t kTrdosIdentifier = 0x10;

struct TrdDiskInfo {
  uint8_t firstFreeSector = 0;
  uint8_t firstFreeTrack = 0;
  uint8_t diskType = 0;
  uint8_t fileCount = 0;
  uint16_t freeSectors = 0;
  uint8_t trdosId = 0;
  uint8_t deletedCount = 0;
  std::array<uint8_t, kTrdLabelSize> label{};
};

// A run of a file's sectors, one after another, that were not read as they are, all for one
// reason: past the image's end (cut), lacking in the image (Missing) or marked bad (Damaged).
struct BadSectorRun {
  uint8_t first = 0;  // the first of them, counted from the file's first sector
  uint8_t count = 0;
  SectorState state = SectorState::Missing;
  bool cut = false;
};

// One file of a catalogue with its data (`sectors` x 256 bytes: zero bytes where a sector is
// cut or missing, the bytes as read where one is damaged) and what became of its sectors.
struct DiskFile : TrdosFile {
  bool deleted = false;     // its name begins with byte 1
  bool onDisk = false;      // it has a (track, sector) place: a disk's file, not an .scl's
  uint8_t firstSector = 0;  // the place, as the catalogue gives it
  uint8_t firstTrack = 0;
  uint64_t offset = 0;         // of its first sector in the image's logical sectors, in bytes
  uint8_t cutSectors = 0;      // sectors past the image's end: only what comes before is read
  uint8_t missingSectors = 0;  // sectors inside the image that it lacks
  uint8_t damagedSectors = 0;  // sectors that the image marks as failing their check
  uint8_t soundSectors = 0;    // sectors read as they are before the first that was not
  std::vector<BadSectorRun> badRuns;  // where the sectors not read as they are lie, in order
};

// True when every sector of the file was read as it is.
[[nodiscard]] inline bool IsWholeFile(const DiskFile& file) {
  return file.cutSectors == 0 && file.missingSectors == 0 && file.damagedSectors == 0;
}

// A catalogue as read: its files in catalogue order, deleted ones included (up to the entry
// whose name begins with byte 0), the disk's description when it has one, and a line for each
// thing read past (a damaged catalogue sector, a file at no place a disk has, files that share
// sectors, a check sum that does not match).
struct DiskCatalogue {
  std::vector<DiskFile> files;
  bool hasDiskInfo = false;
  TrdDiskInfo info;
  uint64_t imageSectors = 0;  // the sectors that the image holds, up to its end
  std::vector<std::string> notes;
};

// Reads the catalogue of `disk` and its files into `catalogue` (replacing what it held). The
// catalogue sectors must be there (else kTrdNoCatalogue); a track 0 whose disk description lacks
// the TR-DOS identifier and whose entries give places that no disk has is no catalogue
// (kTrdNotACatalogue). Every other value is read as it is: a file is found by its place whatever
// the disk type says, its sectors past the last sector the image holds are cut, a file at a place
// past the image is cut whole. Returns kTrdosOk, kTrdNoCatalogue or kTrdNotACatalogue.
[[nodiscard]] int ReadDiskCatalogue(const DiskSectors& disk, DiskCatalogue& catalogue);

// The description of the disk from its sector 8 (the 256 bytes at `sector8`).
[[nodiscard]] TrdDiskInfo ReadDiskInfo(const uint8_t* sector8);

// Moves the live files of `catalogue` to the end of `files` in catalogue order, whole or not (a
// file cut or missing sectors has zero bytes in their place).
void MoveLiveFiles(DiskCatalogue& catalogue, std::vector<TrdosFile>& files);

// The live files of `catalogue` that were read whole, appended to `files` in catalogue order; a
// line for each live file that was not ("\"NAME.C\": 3 of its 20 sectors lie past the image's
// end") goes to `leftOut`.
void TakeWholeFiles(const DiskCatalogue& catalogue, std::vector<TrdosFile>& files,
                    std::vector<std::string>& leftOut);

// What became of a file's sectors, for messages: "3 of its 20 sectors lie past the image's end",
// "2 of its 20 sectors are missing, 1 damaged"; "" for a whole file.
[[nodiscard]] std::string SectorTrouble(const DiskFile& file);

// Where a run of bad sectors lies in its file's data, for messages: "offset 2560, 256 bytes
// damaged", "... missing", "... past the image's end".
[[nodiscard]] std::string BadRunText(const BadSectorRun& run);

}  // namespace morvex
