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

morvex_result EntryResultOf(EntryFate fate) {
  switch (fate) {
    case EntryFate::Good:
      return MORVEX_OK;
    case EntryFate::CrcFailed:
      return MORVEX_CRC_MISMATCH;
    case EntryFate::NoMemory:
      return MORVEX_NO_MEMORY_TO_PROCESS;
    case EntryFate::UnknownMethod:
      return MORVEX_UNKNOWN_METHOD;
    case EntryFate::Corrupted:
    case EntryFate::DataMissing:
    case EntryFate::StreamEnds:
      break;
  }
  return MORVEX_CORRUPTED_DATA;
}

static_assert(static_cast<int>(EntryFate::Corrupted) == MORVEX_LOST_CORRUPTED_DATA);
static_assert(static_cast<int>(EntryFate::CrcFailed) == MORVEX_LOST_CRC_MISMATCH);
static_assert(static_cast<int>(EntryFate::NoMemory) == MORVEX_LOST_NO_MEMORY);
static_assert(static_cast<int>(EntryFate::UnknownMethod) == MORVEX_LOST_UNKNOWN_METHOD);
static_assert(static_cast<int>(EntryFate::DataMissing) == MORVEX_LOST_DATA_MISSING);
static_assert(static_cast<int>(EntryFate::StreamEnds) == MORVEX_LOST_STREAM_ENDS);
static_assert(static_cast<int>(EntryFate::Good) == MORVEX_REASON_NONE);

morvex_finding_reason LostReasonOf(EntryFate fate) {
  return static_cast<morvex_finding_reason>(static_cast<int>(fate));
}

}  // namespace morvex
