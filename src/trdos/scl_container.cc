// scl_container.cc: the .scl reader.
#include "trdos/scl_container.h"

#include <algorithm>
#include <cstring>

#include "archive/hobeta_header.h"

namespace morvex {
namespace {

constexpr char kSignature[] = "SINCLAIR";
constexpr std::size_t kSumSize = 4;

}  // namespace

int ReadSclContainer(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files) {
  if (size < kSclSignatureSize || std::memcmp(bytes, kSignature, kSclSignatureSize) != 0) {
    return kSclNoSignature;
  }
  if (size < kSclSignatureSize + 1) return kSclTruncated;
  const uint32_t count = bytes[kSclSignatureSize];
  const std::size_t catalogueOffset = kSclSignatureSize + 1;
  const std::size_t dataOffset = catalogueOffset + std::size_t{count} * kSclCatalogueEntrySize;
  if (size < dataOffset) return kSclTruncated;
  std::size_t dataSize = 0;
  for (uint32_t index = 0; index < count; ++index) {
    dataSize +=
        std::size_t{bytes[catalogueOffset + index * kSclCatalogueEntrySize + 13]} * kSectorSize;
  }
  const std::size_t sumOffset = dataOffset + dataSize;
  if (size < sumOffset + kSumSize) return kSclTruncated;
  if (size > sumOffset + kSumSize) return kSclTrailingBytes;
  uint32_t sum = 0;
  for (std::size_t i = 0; i < sumOffset; ++i) sum += bytes[i];
  if (sum != ReadLittle32(bytes + sumOffset)) return kSclBadChecksum;

  std::size_t offset = dataOffset;
  for (uint32_t index = 0; index < count; ++index) {
    const uint8_t* entry = bytes + catalogueOffset + index * kSclCatalogueEntrySize;
    const std::size_t fileSize = std::size_t{entry[13]} * kSectorSize;
    if (entry[0] != kDeletedFile) {
      TrdosFile file;
      LoadCatalogueValues(entry, file);
      file.data.assign(bytes + offset, bytes + offset + fileSize);
      files.push_back(std::move(file));
    }
    offset += fileSize;
  }
  return kTrdosOk;
}

}  // namespace morvex
