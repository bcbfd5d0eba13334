// catalogue_values.h: the TR-DOS catalogue values of one file, and the 14 bytes that hold them
// at the start of every entry header and of every .trd and .scl catalogue entry. A Hobeta
// header holds the same values with a zero byte before the sector count (hobeta_header.h).
#pragma once

#include <array>
#include <cstdint>

#include "archive/format.h"

namespace morvex {

// The 14 bytes, multi-byte fields little-endian:
//   offset 0   8 bytes  name     raw, blank-filled, no terminator
//   offset 8   1 byte   type     type character, e.g. 'B', 'C', 'D', '#'
//   offset 9   2 bytes  start    start field (for 'B': the program's size)
//   offset 11  2 bytes  length   length field
//   offset 13  1 byte   sectors  256-byte sectors the file occupies
inline constexpr uint32_t kCatalogueValuesSize = 14;

struct CatalogueValues {
  std::array<uint8_t, kTrdosNameSize> name{};
  uint8_t type = 0;
  uint16_t start = 0;
  uint16_t length = 0;
  uint8_t sectors = 0;
};

// Writes `values` to the 14 bytes at `bytes`.
void StoreCatalogueValues(const CatalogueValues& values, uint8_t* bytes);

// Fills `values` from the 14 bytes at `bytes`.
void LoadCatalogueValues(const uint8_t* bytes, CatalogueValues& values);

}  // namespace morvex
