// trdos_file.cc: a file's sectors as the writers lay them down, and the readers' messages.
#include "trdos/trdos_file.h"

#include <algorithm>
#include <cstring>

#include "archive/printable.h"

namespace morvex {

void CopyFileSectors(const TrdosFile& file, uint8_t* destination) {
  const std::size_t size = std::size_t{file.sectors} * kSectorSize;
  // Records keep `data` at exactly this size; one that does not is cut or zero-filled, never
  // read past its end.
  const std::size_t copied = std::min(size, file.data.size());
  if (copied > 0) std::memcpy(destination, file.data.data(), copied);
  std::memset(destination + copied, 0, size - copied);
}

std::string QuotedTrdosName(const std::array<uint8_t, kTrdosNameSize>& name, uint8_t type) {
  std::size_t length = name.size();
  while (length > 1 && name[length - 1] == ' ') --length;
  std::string text = "\"";
  for (std::size_t i = 0; i < length; ++i) text += AsciiPrintable(name[i]);
  text += '.';
  text += AsciiPrintable(type);
  text += '"';
  return text;
}

std::string MarkNameText(const CatalogueValues& file) {
  return "a name that begins with byte " + std::to_string(file.name[0]) + " reads as " +
         (file.name[0] == kEndOfCatalogue ? "the end of the catalogue" : "a deleted file");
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
    case kTrdNoCatalogue:
      return "not a TR-DOS disk image: it ends before its catalogue (track 0, sectors 1 to 9)";
    case kTrdNotACatalogue:
      return "not a TR-DOS disk image: track 0 holds no TR-DOS catalogue";
    case kTrdTooLarge:
      return "not a TR-DOS disk image: larger than 128 cylinders x 2 sides (1048576 bytes)";
    case kSclNoSignature:
      return "not an .scl container: it does not begin with SINCLAIR";
    case kSclTruncated:
      return "truncated .scl container: it ends inside its catalogue";
    case kSclTrailingBytes:
      return "damaged .scl container: bytes follow its check sum";
    case kSclBadChecksum:
      return "damaged .scl container: its check sum does not match";
    case kSclNoChecksum:
      return "damaged .scl container: it has no check sum";
    case kTapeTruncated:
      return "truncated tape: it ends inside a block";
    case kTapeBadChecksum:
      return "damaged tape: a block's check byte does not match";
    case kTzxNoSignature:
      return "not a .tzx tape: it does not begin with ZXTape!";
    case kTzxUnknownBlock:
      return "a .tzx block of an unknown kind, whose length cannot be known";
    case kTapeFileTooLarge:
      return "a tape file larger than a TR-DOS file holds (65280 bytes)";
    case kFdiNoSignature:
      return "not an .fdi image: it does not begin with FDI";
    case kFdiBadGeometry:
      return "damaged .fdi image: its header gives no cylinders, or a head count other than 1 or 2";
    case kFdiTruncated:
      return "truncated .fdi image: it ends inside its header or track table";
    case kUdiNoSignature:
      return "not a .udi image: it does not begin with UDI!";
    case kUdiCompressed:
      return "a compressed .udi image (udi!): only uncompressed ones are read";
    case kUdiUnknownVersion:
      return "a .udi image of an unknown version: only versions 1.0 and 2 are read";
    case kUdiBadGeometry:
      return "damaged .udi image: its header gives a side count other than 1 or 2";
    case kUdiTruncated:
      return "truncated .udi image: it ends inside its header";
    case kTd0NoSignature:
      return "not a TeleDisk image: it does not begin with TD or td";
    case kTd0BadHeader:
      return "damaged TeleDisk image: its header's CRC does not match";
    case kTd0OldCompression:
      return "a TeleDisk image compressed by TeleDisk 1.x (12-bit LZ): only the advanced "
             "compression of 2.0 and later is read";
    case kTd0TooLarge:
      return "damaged TeleDisk image: it expands past the size of any disk";
    case kTd0BadVolume:
      return "a TeleDisk continuation file that is not the next volume of its set";
    default:
      return "unknown error";
  }
}

}  // namespace morvex
