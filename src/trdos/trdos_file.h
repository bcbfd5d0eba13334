// trdos_file.h: one TR-DOS disk file as the catalogue describes it, with its data, and the
// results of the readers that make such records from Hobeta files, .trd images and .scl
// containers. Shared by the packer's inputs and by anything that writes disks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalogue_values.h"

namespace morvex {

// A catalogue entry (name, type, start, length, sectors) and its data. `data` always holds
// exactly `sectors` x 256 bytes: readers of formats that store less (a raw file) fill the last
// sector out with zero bytes.
// What the first byte of a name in a catalogue says besides a name.
inline constexpr uint8_t kEndOfCatalogue = 0x00;  // no entry here nor after it (.trd)
inline constexpr uint8_t kDeletedFile = 0x01;     // a deleted file, its sectors still in place

struct TrdosFile : CatalogueValues {
  std::vector<uint8_t> data;  // sectors x 256 bytes
};

// True when the first byte of the file's name is one that a catalogue reads as a mark: byte 0
// (the end of a .trd catalogue: TR-DOS sees no file there nor after it) or byte 1 (a deleted
// file). No writer puts such a name on a disk, for TR-DOS would not see the file.
[[nodiscard]] inline bool NameReadsAsMark(const CatalogueValues& file) {
  return file.name[0] == kEndOfCatalogue || file.name[0] == kDeletedFile;
}

// What NameReadsAsMark's byte makes of a name, for messages: "a name that begins with byte 0
// reads as the end of the catalogue".
[[nodiscard]] std::string MarkNameText(const CatalogueValues& file);

// Copies the file's `sectors` x 256 bytes to `destination`: its data, zero bytes where a record
// holds fewer than that.
void CopyFileSectors(const TrdosFile& file, uint8_t* destination);

// The TR-DOS name of a file as messages show it: quoted, trailing blanks cut, a point and the
// type, unprintable bytes as '?' ("\"MY GAME.B\"").
[[nodiscard]] std::string QuotedTrdosName(const std::array<uint8_t, kTrdosNameSize>& name,
                                          uint8_t type);

// Results of the readers: 0 for success, else one of these, each with a message.
enum TrdosError : int {
  kTrdosOk = 0,
  kHobetaTooShort,        // fewer than 17 bytes
  kHobetaBadChecksum,     // the header's checksum does not match its bytes
  kHobetaBadSectorField,  // the byte before the sector count is not 0
  kHobetaSizeMismatch,    // the data part is not `sectors` x 256 bytes long
  kTrdNoCatalogue,        // a disk image ends before its catalogue (track 0, sectors 1 to 9)
  kTrdNotACatalogue,      // track 0 holds no TR-DOS catalogue
  kTrdTooLarge,           // a .trd image larger than 128 cylinders x 2 sides
  kSclNoSignature,        // no "SINCLAIR" at the start
  kSclTruncated,          // the container ends inside its count or catalogue
  kSclTrailingBytes,      // bytes follow the check sum (a warning: the files are read)
  kSclBadChecksum,        // the check sum does not match (a warning: the files are read)
  kSclNoChecksum,         // the container ends where its check sum begins (a warning)
  kTapeTruncated,         // a tape ends inside a block
  kTapeBadChecksum,       // a tape block's check byte does not match its bytes
  kTzxNoSignature,        // no "ZXTape!" at the start
  kTzxUnknownBlock,       // a .tzx block of a kind whose length cannot be known
  kTapeFileTooLarge,      // a tape file holds more than a TR-DOS file can
  kFdiNoSignature,        // no "FDI" at the start
  kFdiBadGeometry,        // no cylinders, or heads other than 1 or 2
  kFdiTruncated,          // the image ends inside its header or its track table
  kUdiNoSignature,        // no "UDI!" at the start
  kUdiCompressed,         // a compressed UDI image ("udi!"), which no reader here expands
  kUdiUnknownVersion,     // a version byte other than 0 (UDI 1.0) or 1 (UDI 2)
  kUdiBadGeometry,        // a side count other than 1 or 2
  kUdiTruncated,          // the image ends inside its header or extra header
  kTd0NoSignature,        // no "TD" or "td" at the start
  kTd0BadHeader,          // the header's CRC does not match its bytes
  kTd0OldCompression,     // "td" of a TeleDisk before 2.0: the 12-bit LZ form
  kTd0TooLarge,           // the image expands past the most that a disk's sectors take
  kTd0BadVolume,          // a continuation file that is not the next volume of the set
};

// A short English description of a reader's result, for messages ("damaged Hobeta header:
// checksum does not match").
[[nodiscard]] const char* TrdosErrorMessage(int error);

}  // namespace morvex
