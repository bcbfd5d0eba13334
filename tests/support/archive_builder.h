// archive_builder.h: archives made in code for the tests: Hobeta files, entry headers, entry
// streams and the volumes that carry them, each field in the open so that a test can break any
// rule on purpose; and ways to serve them from memory or write them to a directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "explode/explode.h"
#include "implode/token_encoder.h"
#include "platform/memory_host.h"
#include "platform/platform.h"

namespace morvex::testing {

// A Hobeta file: the 15 header fields before the checksum, then the data part.
struct HobetaFile {
  std::string name = "";  // raw bytes, blank-filled to 8; more than 8 is a test's mistake
  uint8_t type = 'C';     // TR-DOS type character
  uint16_t start = 0;     // TR-DOS start field
  uint16_t length = 0;    // TR-DOS length; in a volume, its share of the stream
  uint8_t zero = 0;       // byte 13, always 0 in a good file
  int sectors = -1;       // byte 14; -1: just enough sectors for `data`
  std::optional<uint16_t> checksum;  // unset: the right one
  std::vector<uint8_t> data;         // the data part, zero-filled to the sector end
  long fileSize = -1;                // -1: 17 + 256 x sectors; else cut or zero-filled to this
};

// The file's bytes as they go to disk.
std::vector<uint8_t> HobetaBytes(const HobetaFile& file);

// The 22-byte entry header, field by field.
struct EntryHeaderFields {
  std::string name = "";  // raw bytes, blank-filled to 8
  uint8_t type = 'C';
  uint16_t start = 0;
  uint16_t length = 0;
  uint8_t sectors = 0;
  uint16_t packedSize = 0;  // the bytes of packed data the header announces
  uint32_t crc = 0;
  uint8_t method = 0;  // 0 stored, 3 imploded
  uint8_t flags = 0;   // bit 0: text
};

std::vector<uint8_t> EntryHeaderBytes(const EntryHeaderFields& header);

// One entry of an archive stream: its header and the packed bytes that follow it (as many as
// `data` holds, whatever header.packedSize says).
struct Entry {
  EntryHeaderFields header;
  std::vector<uint8_t> data;
};

// A stored entry of `content`: length = size, start 32768 (size - 4 for type 'B', so that
// either way the unpacked size is the content's), just enough sectors, packedSize = size, the
// right CRC, method 0.
Entry StoredEntry(const std::string& name, uint8_t type, const std::vector<uint8_t>& content);

// An imploded entry of `content`, packed from GreedyTokens (token_fixture.h) with the table set
// that `flags` and the size choose; header fields as for StoredEntry, method 3.
Entry ImplodedEntry(const std::string& name, uint8_t type, uint8_t flags,
                    const std::vector<uint8_t>& content);

// The same for an entry whose content is what `tokens` spell out (ModelOutput).
Entry ImplodedFromTokens(const std::string& name, uint8_t type, uint8_t flags,
                         const std::vector<Token>& tokens);

// The archive stream: each entry's header, then its data.
std::vector<uint8_t> StreamBytes(const std::vector<Entry>& entries);

// `count` repeatable bytes from `seed`: a fixed linear congruential sequence.
std::vector<uint8_t> SampleBytes(std::size_t count, uint32_t seed);

// One file of an archive, under its file name.
struct Volume {
  std::string fileName;
  HobetaFile file;
};

// A single archive `baseName`.$Z carrying the whole stream (1 to 65280 bytes), marked "ZIP",
// with `ownName` in its name field.
std::vector<Volume> SingleArchive(const std::string& baseName, const std::vector<uint8_t>& stream,
                                  const std::string& ownName = "ARCHIVE");

// Volumes `baseName`.$Z0, .$Z1, ... each carrying `shareSize` bytes of the stream (the last one
// the rest; a stream that is a whole number of shares ends with a full volume). The first is
// marked "ZIP" and named `ownName`, the later ones "********ZIP".
std::vector<Volume> VolumeSet(const std::string& baseName, const std::vector<uint8_t>& stream,
                              const std::string& ownName = "ARCHIVE", uint32_t shareSize = 65280);

// The volumes as in-memory files, for MemoryHost::memoryFiles.
std::vector<MemoryFile> ToMemoryFiles(const std::vector<Volume>& volumes);

// Writes each volume into `directory`.
void WriteVolumes(const std::string& directory, const std::vector<Volume>& volumes);

}  // namespace morvex::testing
