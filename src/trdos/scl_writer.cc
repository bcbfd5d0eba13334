// scl_writer.cc: the .scl writer.
#include "trdos/scl_writer.h"

#include <cstring>

#include "archive/catalogue_values.h"
#include "trdos/scl_container.h"

namespace morvex {
namespace {

constexpr char kSignature[kSclSignatureSize + 1] = "SINCLAIR";
constexpr std::size_t kSumSize = 4;

}  // namespace

std::size_t SclContainerSize(const std::vector<TrdosFile>& files) {
  std::size_t size = kSclSignatureSize + 1 + files.size() * kSclCatalogueEntrySize + kSumSize;
  for (const TrdosFile& file : files) size += std::size_t{file.sectors} * kSectorSize;
  return size;
}

int BuildSclContainer(const std::vector<TrdosFile>& files, std::vector<uint8_t>& container) {
  if (files.size() > kSclMaxFiles) return kSclTooManyFiles;
  for (const TrdosFile& file : files) {
    if (NameReadsAsMark(file)) return kSclNameIsAMark;
  }
  std::vector<uint8_t> bytes(SclContainerSize(files));
  std::memcpy(bytes.data(), kSignature, kSclSignatureSize);
  bytes[kSclSignatureSize] = static_cast<uint8_t>(files.size());
  std::size_t entry = kSclSignatureSize + 1;
  std::size_t data = entry + files.size() * kSclCatalogueEntrySize;
  for (const TrdosFile& file : files) {
    StoreCatalogueValues(file, bytes.data() + entry);
    entry += kSclCatalogueEntrySize;
    CopyFileSectors(file, bytes.data() + data);
    data += std::size_t{file.sectors} * kSectorSize;
  }
  // Never wraps: 255 files of 255 sectors of 0xFF bytes, with their catalogue, sum to less than
  // 2^32.
  uint32_t sum = 0;
  for (std::size_t i = 0; i < data; ++i) sum += bytes[i];
  for (std::size_t i = 0; i < kSumSize; ++i) bytes[data + i] = static_cast<uint8_t>(sum >> (8 * i));
  container = std::move(bytes);
  return kSclWritten;
}

}  // namespace morvex
