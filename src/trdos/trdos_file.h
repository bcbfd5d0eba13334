// trdos_file.h: one TR-DOS disk file as the catalogue describes it, with its data, and the
// results of the readers that make such records from Hobeta files, .trd images and .scl
// containers. Shared by the packer's inputs and by anything that writes disks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morvex {

inline constexpr uint32_t kTrdosSectorSize = 256;
inline constexpr uint32_t kTrdosNameSize = 8;

// A catalogue entry and its data. `data` always holds exactly `sectors` x 256 bytes: readers
// of formats that store less (a raw file) fill the last sector out with zero bytes.
struct TrdosFile {
  std::array<uint8_t, kTrdosNameSize> name{};  // raw bytes, blank-filled, no terminator
  uint8_t type = 0;                            // type character, e.g. 'B', 'C', 'D', '#'
  uint16_t start = 0;                          // start field (for 'B': the program's size)
  uint16_t length = 0;                         // length field
  uint8_t sectors = 0;                         // 256-byte sectors the file occupies
  std::vector<uint8_t> data;                   // sectors x 256 bytes
};

// Fills the catalogue values of `file` from the 14 bytes that .trd and .scl catalogue entries
// share: name (8), type (1), start (2), length (2), sectors (1). Leaves `data` alone.
void ReadCatalogueValues(const uint8_t* entry, TrdosFile& file);

// Results of the readers: 0 for success, else one of these, each with a message.
enum TrdosError : int {
  kTrdosOk = 0,
  kHobetaTooShort,        // fewer than 17 bytes
  kHobetaBadChecksum,     // the header's checksum does not match its bytes
  kHobetaBadSectorField,  // the byte before the sector count is not 0
  kHobetaSizeMismatch,    // the data part is not `sectors` x 256 bytes long
  kTrdWrongSize,          // an image is not 655360 bytes
  kTrdFileOutsideImage,   // a catalogue entry's sectors lie past the end of the image
  kSclNoSignature,        // no "SINCLAIR" at the start
  kSclTruncated,          // the container ends before its catalogue, data or check sum
  kSclTrailingBytes,      // bytes follow the check sum
  kSclBadChecksum,        // the check sum does not match the bytes before it
};

// A short English description of a reader's result, for messages ("damaged Hobeta header:
// checksum does not match").
[[nodiscard]] const char* TrdosErrorMessage(int error);

}  // namespace morvex
