// archive_check.h: all that morvex-scan takes from the archive library, in one place: an archive
// read whole, by its name on disk or from volumes held in memory, each entry unpacked and
// checked as morvex checks it, the Hobeta file morvex would write for a good one, and morvex's
// names and messages. The rest of the program knows the library only through this file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/entry_header.h"
#include "frontend/session.h"
#include "platform/host.h"
#include "scan/entry_digest.h"

namespace morvex {

// The word that names what became of an entry in the report and the JSON ("good", "crc", ...).
[[nodiscard]] const char* EntryFateWord(EntryFate result);

struct CheckedEntry {
  char displayName[11] = {};  // as morvex shows it: 8 name characters, a blank, the type
  CatalogueValues catalogue;  // raw: name, type, start, length and sectors
  uint8_t method = 0;
  uint8_t flags = 0;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint32_t crc = 0;
  EntryFate result = EntryFate::Good;
  // Good entries, when digests were asked for and the build has them: the SHA-1 of the bytes
  // that the CRC covers.
  bool hasSha1 = false;
  Sha1Digest sha1{};
  // Good entries, when files were asked for: the Hobeta file morvex writes for the entry (its
  // 17-byte header, then sectors x 256 bytes).
  std::vector<uint8_t> hobetaFile;
  // Salvage: where the entry's header lies (a volume and an offset in its data part), and with
  // keepDamaged, for an entry that unpacked but failed its check, the file it would have been.
  uint8_t volume = 0;
  uint32_t offset = 0;
  std::vector<uint8_t> damagedFile;
};

// Salvage: a range of the stream passed over, within one volume.
struct SkippedRange {
  std::string volume;   // the volume's name as found ("folder/NAME.$Z1")
  uint8_t number = 0;   // its place in the set
  uint32_t offset = 0;  // in its data part: the file offset less 17
  uint32_t length = 0;
  std::string why;  // SkipReasonWord
};

struct CheckedArchive {
  std::string ownName;  // the first volume's name, printable; empty when none opened
  std::array<uint8_t, 8> ownNameBytes{};  // the same as it stands in the volume's header
  uint32_t volumesOpened = 0;             // volumes that opened and passed their checks
  std::vector<CheckedEntry> entries;
  FatalError fatal = kNoFatalError;  // morvex's, kNoFatalError when read to its clean end
  std::string fatalText;             // morvex's message for it ("probably missing volume X.$Z3")
  std::string fatalVolume;    // the name of the volume concerned, for a message that names one
  bool filesDropped = false;  // the files passed CheckOptions::keepLimit and were dropped
  // Salvage: read by the salvage reader; the ranges it skipped; what it made of each volume.
  bool salvaged = false;
  std::vector<SkippedRange> skipped;
  std::vector<std::string> volumeNotes;  // "NAME.$Z1: missing", "NAME.$Z2: read (checksum)"
  std::vector<std::string> volumeNames;  // by place, as found or as looked for
  // Salvage: the image marks sectors of a volume cut, missing or damaged (in volumeNotes), an
  // error of the archive even when every entry comes back.
  bool damagedOnImage = false;
};

struct CheckOptions {
  bool keepFiles = false;                             // fill hobetaFile of good entries
  bool digests = false;                               // fill sha1 of good entries
  const std::vector<std::string>* include = nullptr;  // globs on EntryFileName; null: all
  // The most bytes of files kept for one archive: past it they are all dropped again
  // (CheckedArchive::filesDropped), for an archive of small entries can unpack to gigabytes.
  uint64_t keepLimit = UINT64_MAX;
  // When set, each good entry with its file goes here as it is read, and is kept without it.
  std::function<void(CheckedEntry&&)> onFile;
  bool salvage = false;      // read with the salvage reader
  bool keepDamaged = false;  // salvage: fill damagedFile of entries that failed their check
};

// The two entry buffers of one worker, taken once and used for archive after archive. Each
// archive starts on zero-filled buffers, as each run of morvex does, so that no archive's results
// depend on the one read before it: what an archive wrote is cleared after it.
struct CheckWorkspace {
  Host* host = nullptr;  // the heap they came from
  uint8_t* inputBuffer = nullptr;
  uint8_t* outputBuffer = nullptr;
  uint32_t inputUsed = 0;  // bytes of each that may hold an archive's data
  uint32_t outputUsed = 0;
};

// Takes the buffers from `host`'s heap. Returns false when it refuses (each archive then ends
// with morvex's "insufficient memory").
[[nodiscard]] bool OpenWorkspace(Host& host, CheckWorkspace& workspace);

// Gives the buffers back.
void CloseWorkspace(CheckWorkspace& workspace);

// A volume held in memory under the name the reader opens it by.
struct MemoryVolume {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Reads the archive on disk whose single file (`multiVolume` false) or volume 0 (true) is
// `name`, as morvex reads it through `host`, into `archive`.
void CheckArchiveOnDisk(Host& host, const std::string& name, bool multiVolume,
                        const CheckOptions& options, CheckWorkspace& workspace,
                        CheckedArchive& archive);

// Reads the archive whose volumes are `volumes`, from the one named `firstName`: a single
// archive, or (`multiVolume`) a set whose names end in the volume digit, where a volume not
// among them is missing.
void CheckArchiveInMemory(std::vector<MemoryVolume> volumes, const std::string& firstName,
                          bool multiVolume, const CheckOptions& options, CheckWorkspace& workspace,
                          CheckedArchive& archive);

// Resolves an archive's name as morvex takes it (`argument` GAMES: GAMES.$Z, else the set from
// GAMES.$Z0; GAMES.$Z3: the set from GAMES.$Z0; a name differing only in case where none is
// exact). Returns true with the file to open in `diskName` and whether it is a set, or false
// with morvex's message for the name that could not be opened in `error`.
[[nodiscard]] bool ResolveArchiveOnDisk(Host& host, const std::string& argument,
                                        std::string& diskName, bool& multiVolume,
                                        std::string& error);

// True when -i keeps the entry of this display name (always, without -i).
[[nodiscard]] bool Included(const CheckOptions& options, const char* displayName);

// The fields of `info`, as reports and the JSON show them, into `entry`.
void Describe(const EntryInfo& info, CheckedEntry& entry);

// The name morvex gives an entry's file (EntryFileName of session.h, which it exports here) for
// eight raw name bytes alone, without ".$T", for the folder of an archive named on an image.
[[nodiscard]] std::string CleanTrdosName(const uint8_t* name);

}  // namespace morvex
