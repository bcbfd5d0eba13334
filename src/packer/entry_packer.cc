// entry_packer.cc: per-entry method choice and the entry header.
#include "packer/entry_packer.h"

#include <algorithm>

#include "explode/crc32.h"

namespace morvex {
namespace {

// Packed data are whole bytes, so a begun byte counts in full: 9 bits take 2 bytes.
uint32_t BytesOf(uint32_t bits) { return (bits + 7) / 8; }

}  // namespace

void StartPacker(Packer& packer, ParseMode mode, MethodChoice choice) {
  packer.mode = mode;
  packer.choice = choice;
  for (TableSet set : {TableSet::LongText, TableSet::ShortText, TableSet::Binary}) {
    BuildCostModel(packer.models[static_cast<int>(set)], set);
  }
}

int PackEntry(Packer& packer, const TrdosFile& file, PackedEntry& entry) {
  // Clears what an earlier call left in `entry`; the stored branch below relies on flags being 0
  // from here.
  entry = PackedEntry{};
  const uint32_t size = EntryUnpackedSize(file);
  entry.unpackedSize = size;
  const uint8_t* data = file.data.data();
  // `size` must not exceed the length of file.data, or this range and the reads of `data` below
  // leave the buffer.
  entry.droppedNonZero = std::any_of(file.data.begin() + size, file.data.end(),
                                     [](uint8_t byte) { return byte != 0; });

  const MethodChoice choice = packer.choice;
  // The 1 asks for a text set; the size then decides between the short and the long one.
  const TableSet textSet = ChooseTableSet(1, size);
  TableSet sets[2] = {TableSet::Binary, textSet};
  // Smallest and Implode keep both sets; only Smallest may still fall back to Stored afterwards.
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
    // The first parse is taken whatever it costs, so the initial bestBits of 0 never competes. On
    // equal bits the earlier set, binary, stays.
    if (i == 0 || bits < bestBits) {
      bestBits = bits;
      entry.set = sets[i];
      // Swapping keeps the winning parse and hands the other buffer to the next one without a
      // copy.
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
    // The loop may have left a text set here.
    entry.set = TableSet::Binary;
  }

  // Tested before the size is narrowed to 16 bits; on this return the header stays zeroed.
  if (entry.packed.size() > kEntryBufferSize) return 1;
  entry.values.catalogue = file;
  entry.values.packedSize = static_cast<uint16_t>(entry.packed.size());
  entry.values.crc = EntryCrc(data, size);
  entry.values.method = entry.method;
  entry.values.flags = entry.flags;
  WriteEntryHeader(entry.values, entry.header.data());
  return 0;
}

// The CRC needs no update, as it covers the unpacked bytes and there are none.
void GiveEntryADataByte(PackedEntry& entry) {
  entry.packed.push_back(0);
  entry.values.packedSize = static_cast<uint16_t>(entry.packed.size());
  WriteEntryHeader(entry.values, entry.header.data());
}

}  // namespace morvex
