// entry_header.cc: entry headers and entry data.
#include "archive/entry_header.h"

#include <cstring>

#include "archive/fatal_error.h"

namespace morvex {
namespace {

char Printable(uint8_t byte) {
  return (byte < 0x20 || byte > 0x7F) ? '?' : static_cast<char>(byte);
}

}  // namespace

void DescribeEntry(const uint8_t* header, EntryInfo& info) {
  uint8_t* out = info.outputHeader.bytes;
  std::memcpy(out, header, 13);  // name, type, start, length, raw
  out[13] = 0;
  out[14] = header[13];
  StoreHobetaChecksum(out);

  for (int i = 0; i < 8; ++i) info.displayName[i] = Printable(header[i]);
  info.displayName[8] = ' ';
  info.displayName[9] = Printable(header[8]);
  info.displayName[10] = '\0';

  const uint32_t sectors = header[13];
  info.sectorBytes = sectors * kSectorSize;
  info.packedSize = ReadLittle16(header + 14);
  info.crc = ReadLittle32(header + 16);
  info.method = header[20];
  info.flags = header[21];

  // A BASIC program ("B") is sized by its start field plus four; every other type by length.
  const uint32_t start = ReadLittle16(header + 9);
  const uint32_t length = ReadLittle16(header + 11);
  uint32_t unpacked = header[8] == 'B' ? start + 4 : length;
  // A size that disagrees with the sector count yields to it, so it never passes sectorBytes.
  if ((unpacked + kSectorSize - 1) / kSectorSize != sectors) unpacked = info.sectorBytes;
  info.unpackedSize = unpacked;
}

int ReadEntry(ArchiveStream& stream, Host& platform, EntryInfo& info, uint8_t* inputBuffer) {
  uint8_t header[kEntryHeaderSize];
  if (const int result = ReadStream(stream, platform, header, kEntryHeaderSize);
      result != kReadDone) {
    return result;
  }
  DescribeEntry(header, info);

  const uint32_t kept = info.packedSize < kInputBufferSize ? info.packedSize : kInputBufferSize;
  int result = ReadStream(stream, platform, inputBuffer, kept);
  if (result == kReadDone && kept < info.packedSize) {
    // Packed data beyond the buffer's size are passed over, so the next header follows.
    uint8_t dropped[256];
    uint32_t rest = info.packedSize - kept;
    while (result == kReadDone && rest > 0) {
      const uint32_t n = rest < sizeof dropped ? rest : static_cast<uint32_t>(sizeof dropped);
      result = ReadStream(stream, platform, dropped, n);
      rest -= n;
      // The data began in earlier volumes, so an end here lies inside the entry.
      if (result == kReadEnd) {
        result = stream.mode == ArchiveMode::MultiVolume ? kMissingVolume : kUnexpectedEnd;
      }
    }
  }
  if (result == kReadDone) return kReadDone;
  if (result == kReadEnd) {
    return stream.mode == ArchiveMode::MultiVolume ? kMissingVolume : kUnexpectedEnd;
  }
  return result;
}

}  // namespace morvex
