// extracted_file.h: the Hobeta file that an extracted entry becomes: the entry's output header,
// then its sectors, carrying the bytes that the entry supplied and zero bytes after them. Names
// and writing to disk are the session's; this is the content alone, for every reader of entries.
#pragma once

#include <cstdint>

#include "archive/entry_header.h"

namespace morvex {

// The data bytes an extracted file carries before its zero fill: what the CRC check covered and
// what the entry supplied beyond it, cut at sectorBytes.
struct ExtractedData {
  const uint8_t* bytes = nullptr;
  uint32_t count = 0;
};

// The data of the entry `entry` as the reader and decoder left it: a stored entry's are the
// first packed bytes of `inputBuffer` (at least unpackedSize of them, as the CRC covered them),
// an imploded entry's the `outputCount` bytes that the decoder wrote to `outputBuffer`.
[[nodiscard]] ExtractedData ExtractedFileData(const EntryInfo& entry, const uint8_t* inputBuffer,
                                              const uint8_t* outputBuffer, uint32_t outputCount);

// The size of the extracted file: the 17 header bytes and sectorBytes data bytes.
[[nodiscard]] inline uint32_t ExtractedFileSize(const EntryInfo& entry) {
  return kHobetaHeaderSize + entry.sectorBytes;
}

// Lays the whole file out at `destination` (ExtractedFileSize bytes): the output header, the
// data, then zero bytes to the end of the last sector.
void CopyExtractedFile(const EntryInfo& entry, const ExtractedData& data, uint8_t* destination);

}  // namespace morvex
