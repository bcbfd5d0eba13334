// trdos_file.cc: catalogue values shared by the TR-DOS readers, and their results' messages.
#include "trdos/trdos_file.h"

#include <algorithm>

#include "archive/hobeta_header.h"

namespace morvex {

void ReadCatalogueValues(const uint8_t* entry, TrdosFile& file) {
  std::copy(entry, entry + kTrdosNameSize, file.name.begin());
  file.type = entry[8];
  file.start = ReadLittle16(entry + 9);
  file.length = ReadLittle16(entry + 11);
  file.sectors = entry[13];
}

const char* TrdosErrorMessage(int error) {
  switch (error) {
    case kTrdosOk:
      return "no error";
    case kHobetaTooShort:
      return "damaged Hobeta file: shorter than its 17-byte header";
    case kHobetaBadChecksum:
      return "damaged Hobeta header: its checksum does not match";
    case kHobetaBadSectorField:
      return "damaged Hobeta header: the byte before the sector count is not 0";
    case kHobetaSizeMismatch:
      return "damaged Hobeta file: its size does not match its sector count";
    case kTrdWrongSize:
      return "not a TR-DOS disk image: a .trd image is 655360 bytes";
    case kTrdFileOutsideImage:
      return "damaged TR-DOS catalogue: a file lies past the end of the image";
    case kSclNoSignature:
      return "not an .scl container: it does not begin with SINCLAIR";
    case kSclTruncated:
      return "truncated .scl container";
    case kSclTrailingBytes:
      return "damaged .scl container: bytes follow its check sum";
    case kSclBadChecksum:
      return "damaged .scl container: its check sum does not match";
    default:
      return "unknown error";
  }
}

}  // namespace morvex
