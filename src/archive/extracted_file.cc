// extracted_file.cc: the content of an extracted entry's file.
#include "archive/extracted_file.h"

#include <cstring>

namespace morvex {

ExtractedData ExtractedFileData(const EntryInfo& entry, const uint8_t* inputBuffer,
                                const uint8_t* outputBuffer, uint32_t outputCount) {
  ExtractedData data;
  if (entry.method == kStored) {
    // What the CRC covered, and beyond it what the reader put there for this entry.
    uint32_t supplied =
        entry.packedSize > entry.unpackedSize ? entry.packedSize : entry.unpackedSize;
    if (supplied > kEntryBufferSize) supplied = kEntryBufferSize;
    data.bytes = inputBuffer;
    data.count = supplied;
  } else {
    data.bytes = outputBuffer;
    data.count = outputCount;
  }
  if (data.count > entry.sectorBytes) data.count = entry.sectorBytes;
  return data;
}

void CopyExtractedFile(const EntryInfo& entry, const ExtractedData& data, uint8_t* destination) {
  std::memcpy(destination, entry.outputHeader.bytes, kHobetaHeaderSize);
  if (data.count > 0) std::memcpy(destination + kHobetaHeaderSize, data.bytes, data.count);
  std::memset(destination + kHobetaHeaderSize + data.count, 0, entry.sectorBytes - data.count);
}

}  // namespace morvex
