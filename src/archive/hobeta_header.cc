// hobeta_header.cc: the Hobeta checksum and the volume rules.
#include "archive/hobeta_header.h"

#include "archive/fatal_error.h"

namespace morvex {

uint16_t HobetaChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 15; ++i) sum += header[i];
  return static_cast<uint16_t>((sum * 257 + 105) & 0xFFFF);
}

void StoreHobetaChecksum(uint8_t* header) {
  const uint16_t checksum = HobetaChecksum(header);
  header[15] = static_cast<uint8_t>(checksum & 0xFF);
  header[16] = static_cast<uint8_t>(checksum >> 8);
}

FatalError CheckVolumeSize(uint64_t fileSize) {
  // 273 bytes (one sector) to 65553 bytes (256 sectors) in whole sectors.
  if (fileSize < kHobetaHeaderSize + kSectorSize) return kInvalidHobeta;
  const uint64_t data = fileSize - kHobetaHeaderSize;
  if (data % kSectorSize != 0 || data / kSectorSize > kMaxVolumeDataSectors) return kInvalidHobeta;
  return kNoFatalError;
}

FatalError CheckVolumeHeader(uint64_t fileSize, const uint8_t* header, bool ignoreChecksum) {
  if (const FatalError result = CheckVolumeSize(fileSize); result != kNoFatalError) return result;
  if (!ignoreChecksum && ReadLittle16(header + 15) != HobetaChecksum(header)) {
    return kInvalidHobeta;
  }
  // Bytes 13 and 14 read as one number are the data size, so `zero` must be 0 and `sectors`
  // the sector count; 256 sectors never fit the byte.
  const uint64_t data = fileSize - kHobetaHeaderSize;
  if (ReadLittle16(header + 13) != data) return kInvalidHobeta;
  // The stream share must end in the last sector: at least one byte of it.
  const uint32_t length = ReadLittle16(header + 11);
  if (length + (kSectorSize - 1) < data || length > data) return kNotAnArchive;
  return kNoFatalError;
}

void WriteHobetaHeader(const CatalogueValues& values, uint8_t* header) {
  // Name, type, start and length stand where the catalogue values have them; the sector count
  // follows a zero byte.
  StoreCatalogueValues(values, header);
  header[13] = 0;
  header[14] = values.sectors;
  StoreHobetaChecksum(header);
}

void LoadHobetaValues(const uint8_t* header, CatalogueValues& values) {
  LoadCatalogueValues(header, values);
  values.sectors = header[14];
}

}  // namespace morvex
