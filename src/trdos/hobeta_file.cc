// hobeta_file.cc: the Hobeta file reader.
#include "trdos/hobeta_file.h"

#include <algorithm>

namespace morvex {
namespace {

// TODO(packer): use the archive's HobetaChecksum and ReadLittle16 once they are in the tree.
constexpr std::size_t kHobetaHeaderSize = 17;
uint16_t ReadLittle16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
uint16_t HobetaChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  for (int i = 0; i < 15; ++i) sum += header[i];
  return static_cast<uint16_t>(sum * 257 + 105);
}

}  // namespace

int ReadHobetaFile(const uint8_t* bytes, std::size_t size, TrdosFile& file) {
  if (size < kHobetaHeaderSize) return kHobetaTooShort;
  if (ReadLittle16(bytes + 15) != HobetaChecksum(bytes)) return kHobetaBadChecksum;
  if (bytes[13] != 0) return kHobetaBadSectorField;
  const uint8_t sectors = bytes[14];
  if (size - kHobetaHeaderSize != std::size_t{sectors} * kTrdosSectorSize) {
    return kHobetaSizeMismatch;
  }
  std::copy(bytes, bytes + kTrdosNameSize, file.name.begin());
  file.type = bytes[8];
  file.start = ReadLittle16(bytes + 9);
  file.length = ReadLittle16(bytes + 11);
  file.sectors = sectors;
  file.data.assign(bytes + kHobetaHeaderSize, bytes + size);
  return kTrdosOk;
}

}  // namespace morvex
