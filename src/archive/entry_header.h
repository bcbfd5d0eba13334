// entry_header.h: the entries of the archive stream: the 22-byte entry header, written and read,
// what is derived from it (EntryInfo), and the entry's packed data in the input buffer.
#pragma once

#include <cstdint>

#include "archive/catalogue_values.h"
#include "archive/fatal_error.h"
#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "archive/volume_stream.h"
#include "platform/platform.h"

namespace morvex {

// Entry header on the stream, all fields little-endian:
//   offset 0   8 bytes  name        TR-DOS name, raw
//   offset 8   1 byte   type        TR-DOS type character
//   offset 9   2 bytes  start       TR-DOS start field
//   offset 11  2 bytes  length      TR-DOS length field
//   offset 13  1 byte   sectors     sectors the file occupies
//   offset 14  2 bytes  packedSize  packed bytes that follow the header
//   offset 16  4 bytes  crc         check value of the unpacked bytes
//   offset 20  1 byte   method      0 stored, 3 imploded, anything else unknown
//   offset 21  1 byte   flags       bit 0: a text entry
// Bytes 0 to 13 are the file's catalogue values (catalogue_values.h). The size is kEntryHeaderSize.

enum EntryMethod : uint8_t { kStored = 0, kImplode = 3 };

// The fields of an entry header, as a writer fills them in.
struct EntryValues {
  CatalogueValues catalogue;
  uint16_t packedSize = 0;  // packed bytes that follow the header
  uint32_t crc = 0;         // of the unpacked bytes
  uint8_t method = kStored;
  uint8_t flags = 0;
};

struct EntryInfo {
  HobetaHeader outputHeader;  // the header the entry is extracted under
  char displayName[11] = {};  // 8 name characters, a blank, the type; unprintable bytes as '?'
  uint32_t sectorBytes = 0;   // sectors x 256, 0 to 65280
  uint8_t flags = 0;
  uint8_t method = 0;
  uint32_t crc = 0;
  uint32_t unpackedSize = 0;  // 0 to 65280, never more than sectorBytes
  uint32_t packedSize = 0;    // as the header says, 0 to 65535
};

// Writes the 22 bytes of the entry header of `values` to `header`.
void WriteEntryHeader(const EntryValues& values, uint8_t* header);

// The bytes an entry of these catalogue values unpacks to, which its CRC covers: start + 4 for
// type "B" (a BASIC program), length for any other type; a size that disagrees with the sector
// count yields to it (all the sectors), so it is never more than sectors x 256.
[[nodiscard]] uint32_t EntryUnpackedSize(const CatalogueValues& values);

// Fills `info` from a 22-byte entry header, without reading anything.
void DescribeEntry(const uint8_t* header, EntryInfo& info);

// The catalogue values the entry is extracted under (the name, type, start, length and sector
// count of its output header): what every listing, report and interface shows of it.
[[nodiscard]] CatalogueValues EntryCatalogue(const EntryInfo& info);

// True for a text entry (flags bit 0), which the listing shows as " text " and whose packed
// data use a text table set.
[[nodiscard]] inline bool IsTextEntry(const EntryInfo& info) { return (info.flags & 1) != 0; }

// Reads the next entry: its header into `info` and its packed data into `inputBuffer`
// (kEntryBufferSize bytes; of packed data longer than that only the first kEntryBufferSize bytes
// are kept, the rest is read and dropped so that the next header follows). Returns -1 when an
// entry is ready, 0 when the archive ended cleanly before it, else a FatalError 1 to 6 (an entry
// whose data are missing altogether: 3, or 4 while further volumes are expected). The name of
// the volume concerned is stream.archiveName.
[[nodiscard]] StreamResult ReadEntry(ArchiveStream& stream, Host& host, EntryInfo& info,
                                     uint8_t* inputBuffer);

}  // namespace morvex
