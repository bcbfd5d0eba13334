// entry_packer.cc: per-entry method choice and the entry header.
#include "packer/entry_packer.h"

#include <algorithm>

#include "explode/crc32.h"

namespace morvex {
namespace {

// Entry header bytes 0 to 13, the file's catalogue values; the rest stays 0.
std::array<uint8_t, kEntryHeaderSize> CatalogueHeader(const TrdosFile& file) {
  std::array<uint8_t, kEntryHeaderSize> header{};
  std::copy(file.name.begin(), file.name.end(), header.begin());
  header[8] = file.type;
  header[9] = file.start & 0xFF;
  header[10] = file.start >> 8;
  header[11] = file.length & 0xFF;
  header[12] = file.length >> 8;
  header[13] = file.sectors;
  return header;
}

void StoreLittle(uint8_t* bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t BytesOf(uint32_t bits) { return (bits + 7) / 8; }

}  // namespace

void StartPacker(Packer& packer, ParseMode mode, MethodChoice choice) {
  packer.mode = mode;
  packer.choice = choice;
  for (TableSet set : {TableSet::LongText, TableSet::ShortText, TableSet::Binary}) {
    BuildCostModel(packer.models[static_cast<int>(set)], set);
  }
}

uint32_t EntryUnpackedSize(const TrdosFile& file) {
  const std::array<uint8_t, kEntryHeaderSize> header = CatalogueHeader(file);
  EntryInfo info;
  DescribeEntry(header.data(), info);
  return info.unpackedSize;
}

int PackEntry(Packer& packer, const TrdosFile& file, PackedEntry& entry) {
  entry = PackedEntry{};
  entry.header = CatalogueHeader(file);
  const uint32_t size = EntryUnpackedSize(file);
  entry.unpackedSize = size;
  const uint8_t* data = file.data.data();
  entry.droppedNonZero = std::any_of(file.data.begin() + size, file.data.end(),
                                     [](uint8_t byte) { return byte != 0; });

  const MethodChoice choice = packer.choice;
  const TableSet textSet = ChooseTableSet(1, size);
  TableSet sets[2] = {TableSet::Binary, textSet};
  int setCount = 2;
  if (choice == MethodChoice::Stored) setCount = 0;
  if (choice == MethodChoice::ImplodeBinary) setCount = 1;
  if (choice == MethodChoice::ImplodeText) {
    sets[0] = textSet;
    setCount = 1;
  }
  uint32_t bestBits = 0;
  for (int i = 0; i < setCount; ++i) {
    const CostModel& model = packer.models[static_cast<int>(sets[i])];
    const uint32_t bits =
        ParseEntry(packer.workspace, model, packer.mode, packer.limits, data, size, packer.tokens);
    if (i == 0 || bits < bestBits) {
      bestBits = bits;
      entry.set = sets[i];
      packer.bestTokens.swap(packer.tokens);
    }
  }
  // Stored wins ties: it costs the reader nothing to unpack.
  const bool implode =
      setCount > 0 && (choice != MethodChoice::Smallest || BytesOf(bestBits) < size);
  if (implode) {
    entry.packed = EncodeTokens(entry.set, packer.bestTokens);
    entry.method = kImplode;
    entry.flags = entry.set == TableSet::Binary ? 0 : 1;
  } else {
    entry.packed.assign(data, data + size);
    entry.method = kStored;
    entry.set = TableSet::Binary;
  }

  StoreLittle(entry.header.data() + 14, static_cast<uint32_t>(entry.packed.size()), 2);
  StoreLittle(entry.header.data() + 16, EntryCrc(data, size), 4);
  entry.header[20] = entry.method;
  entry.header[21] = entry.flags;
  return entry.packed.size() > kInputBufferSize ? 1 : 0;
}

}  // namespace morvex
