// catalogue_values.cc: the catalogue bytes and sectors of one file, as the writers lay them down.
#include "trdos/catalogue_values.h"

#include <algorithm>
#include <cstring>

namespace morvex {

void WriteCatalogueValues(const TrdosFile& file, uint8_t* entry) {
  std::copy(file.name.begin(), file.name.end(), entry);
  entry[8] = file.type;
  entry[9] = static_cast<uint8_t>(file.start & 0xFF);
  entry[10] = static_cast<uint8_t>(file.start >> 8);
  entry[11] = static_cast<uint8_t>(file.length & 0xFF);
  entry[12] = static_cast<uint8_t>(file.length >> 8);
  entry[13] = file.sectors;
}

void CopyFileSectors(const TrdosFile& file, uint8_t* destination) {
  const std::size_t size = std::size_t{file.sectors} * kTrdosSectorSize;
  // Records keep `data` at exactly this size; one that does not is cut or zero-filled, never
  // read past its end.
  const std::size_t copied = std::min(size, file.data.size());
  if (copied > 0) std::memcpy(destination, file.data.data(), copied);
  std::memset(destination + copied, 0, size - copied);
}

}  // namespace morvex
