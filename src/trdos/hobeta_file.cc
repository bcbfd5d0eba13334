// hobeta_file.cc: the Hobeta file reader.
#include "trdos/hobeta_file.h"

#include "archive/hobeta_header.h"

namespace morvex {

// A size under 17 returns first because the later checks read bytes 13 to 16 and subtract the
// header size, which would wrap around in an unsigned type.
int ReadHobetaFile(const uint8_t* bytes, std::size_t size, TrdosFile& file, bool ignoreChecksum) {
  if (size < kHobetaHeaderSize) return kHobetaTooShort;
  if (!ignoreChecksum && ReadLittle16(bytes + 15) != HobetaChecksum(bytes)) {
    return kHobetaBadChecksum;
  }
  if (bytes[13] != 0) return kHobetaBadSectorField;
  const uint8_t sectors = bytes[14];
  if (size - kHobetaHeaderSize != std::size_t{sectors} * kSectorSize) {
    return kHobetaSizeMismatch;
  }
  LoadHobetaValues(bytes, file);
  file.data.assign(bytes + kHobetaHeaderSize, bytes + size);
  return kTrdosOk;
}

// The size test must stay leftmost: `&&` stops there for a short buffer, before header bytes are
// read.
bool IsHobetaFile(const uint8_t* bytes, std::size_t size) {
  return size >= kHobetaHeaderSize && ReadLittle16(bytes + 15) == HobetaChecksum(bytes) &&
         bytes[13] == 0 && size - kHobetaHeaderSize == std::size_t{bytes[14]} * kSectorSize;
}

}  // namespace morvex
