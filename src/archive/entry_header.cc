// entry_header.cc: entry headers and entry data.
#include "archive/entry_header.h"

#include "archive/fatal_error.h"
#include "archive/printable.h"

namespace morvex {
namespace {

// Where the fields after the catalogue values stand.
constexpr uint32_t kPackedSizeOffset = 14;
constexpr uint32_t kCrcOffset = 16;
constexpr uint32_t kMethodOffset = 20;
constexpr uint32_t kFlagsOffset = 21;

}  // namespace

void WriteEntryHeader(const EntryValues& values, uint8_t* header) {
  StoreCatalogueValues(values.catalogue, header);
  StoreLittle16(header + kPackedSizeOffset, values.packedSize);
  StoreLittle32(header + kCrcOffset, values.crc);
  header[kMethodOffset] = values.method;
  header[kFlagsOffset] = values.flags;
}

uint32_t EntryUnpackedSize(const CatalogueValues& values) {
  // Kept in 32 bits: a start of 65277 and more gives more than 16 bits hold.
  uint32_t unpacked = values.type == 'B' ? uint32_t{values.start} + 4 : values.length;
  if ((unpacked + kSectorSize - 1) / kSectorSize != values.sectors) {
    unpacked = uint32_t{values.sectors} * kSectorSize;
  }
  return unpacked;
}

void DescribeEntry(const uint8_t* header, EntryInfo& info) {
  CatalogueValues values;
  LoadCatalogueValues(header, values);
  // The raw values: an unprintable byte stays as it is in the extracted file's header.
  WriteHobetaHeader(values, info.outputHeader.bytes);
  for (uint32_t i = 0; i < kTrdosNameSize; ++i) info.displayName[i] = ArchivePrintable(header[i]);
  info.displayName[8] = ' ';
  info.displayName[9] = ArchivePrintable(values.type);
  info.displayName[10] = '\0';
  info.sectorBytes = uint32_t{values.sectors} * kSectorSize;
  info.packedSize = ReadLittle16(header + kPackedSizeOffset);
  info.crc = ReadLittle32(header + kCrcOffset);
  info.method = header[kMethodOffset];
  info.flags = header[kFlagsOffset];
  info.unpackedSize = EntryUnpackedSize(values);
}

CatalogueValues EntryCatalogue(const EntryInfo& info) {
  CatalogueValues values;
  LoadHobetaValues(info.outputHeader.bytes, values);
  return values;
}

StreamResult ReadEntry(ArchiveStream& stream, Host& host, EntryInfo& info, uint8_t* inputBuffer) {
  uint8_t header[kEntryHeaderSize];
  if (const StreamResult result = ReadStream(stream, host, header, kEntryHeaderSize);
      result != kReadDone) {
    return result;
  }
  DescribeEntry(header, info);

  const uint32_t kept = info.packedSize < kEntryBufferSize ? info.packedSize : kEntryBufferSize;
  StreamResult result = ReadStream(stream, host, inputBuffer, kept);
  if (result == kReadDone && kept < info.packedSize) {
    // Packed data beyond the buffer's size are passed over, so the next header follows.
    uint8_t dropped[256];
    uint32_t rest = info.packedSize - kept;
    while (result == kReadDone && rest > 0) {
      const uint32_t n = rest < sizeof dropped ? rest : static_cast<uint32_t>(sizeof dropped);
      result = ReadStream(stream, host, dropped, n);
      rest -= n;
      // The data began in earlier volumes, so an end here lies inside the entry.
      if (result == kReadEnd) {
        result = stream.mode == ArchiveMode::MultiVolume ? kReadMissingVolume : kReadUnexpectedEnd;
      }
    }
  }
  if (result == kReadDone) return kReadDone;
  if (result == kReadEnd) {
    return stream.mode == ArchiveMode::MultiVolume ? kReadMissingVolume : kReadUnexpectedEnd;
  }
  return result;
}

}  // namespace morvex
