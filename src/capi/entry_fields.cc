// entry_fields.cc: morvex_entry from an entry's description.
#include "capi/entry_fields.h"

#include <cstring>

namespace morvex {

void FillEntryFields(const EntryInfo& info, uint32_t index, morvex_entry& entry) {
  const CatalogueValues catalogue = EntryCatalogue(info);
  entry = morvex_entry{};
  entry.index = index;
  std::memcpy(entry.display_name, info.displayName, sizeof entry.display_name);
  std::memcpy(entry.name, catalogue.name.data(), sizeof entry.name);
  entry.type = catalogue.type;
  entry.start = catalogue.start;
  entry.length = catalogue.length;
  entry.sectors = catalogue.sectors;
  entry.method = info.method;
  entry.text = IsTextEntry(info) ? 1 : 0;
  entry.unpacked_size = info.unpackedSize;
  entry.packed_size = info.packedSize;
  entry.crc = info.crc;
}

}  // namespace morvex
