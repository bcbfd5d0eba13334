// catalogue_values.cc: the catalogue values to and from their 14 bytes.
#include "archive/catalogue_values.h"

#include <algorithm>

namespace morvex {

// Packs a file's catalogue values into 14 bytes and unpacks them again; the two functions mirror
// each other offset for offset, so a change to one must be made in both.
void StoreCatalogueValues(const CatalogueValues& values, uint8_t* bytes) {
  std::copy(values.name.begin(), values.name.end(), bytes);
  bytes[8] = values.type;
  StoreLittle16(bytes + 9, values.start);
  StoreLittle16(bytes + 11, values.length);
  bytes[13] = values.sectors;
}

// No length is passed, so all 14 bytes must be readable.
void LoadCatalogueValues(const uint8_t* bytes, CatalogueValues& values) {
  std::copy(bytes, bytes + kTrdosNameSize, values.name.begin());
  values.type = bytes[8];
  values.start = ReadLittle16(bytes + 9);
  values.length = ReadLittle16(bytes + 11);
  values.sectors = bytes[13];
}

}  // namespace morvex
