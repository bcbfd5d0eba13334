// pack_fuzzer.cc: whatever the packer makes of a file unpacks again, through the explode
// decoder, to the bytes the entry holds; the optimal parse is never larger than the greedy one.
//
// Input layout:
//   byte 0  bits 0-2  method: 0 the smallest, 1 implode, 2 binary, 3 text, 4 stored (5-7: 0)
//           bit 3     the rest is repeated up to 5632 bytes (to reach the long-text set)
//   rest    the file's bytes (type C, length their count, cut at 65280)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "explode/crc32.h"
#include "explode/explode.h"
#include "fuzz_check.h"
#include "packer/entry_packer.h"
#include "platform/memory_host.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1) return 0;
  const MethodChoice choices[] = {MethodChoice::Smallest, MethodChoice::Implode,
                                  MethodChoice::ImplodeBinary, MethodChoice::ImplodeText,
                                  MethodChoice::Stored};
  const int pick = data[0] & 7;
  const MethodChoice choice = choices[pick < 5 ? pick : 0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 8) != 0 && !bytes.empty()) {
    for (std::size_t i = 0; bytes.size() < 5632; ++i) bytes.push_back(bytes[i]);
  }
  if (bytes.size() > kEntryBufferSize) bytes.resize(kEntryBufferSize);

  TrdosFile file;
  file.name.fill(' ');
  file.type = 'C';
  file.length = static_cast<uint16_t>(bytes.size());
  file.sectors = static_cast<uint8_t>((bytes.size() + 255) / 256);
  file.data = bytes;
  file.data.resize(file.sectors * std::size_t{256}, 0);

  std::size_t sizes[2] = {0, 0};
  for (const ParseMode mode : {ParseMode::Optimal, ParseMode::Greedy}) {
    auto packer = std::make_unique<Packer>();
    StartPacker(*packer, mode, choice);
    PackedEntry entry;
    if (PackEntry(*packer, file, entry) != 0) {
      MORVEX_FUZZ_CHECK(entry.packed.size() > kEntryBufferSize, "refused only when too large");
      return 0;
    }
    MORVEX_FUZZ_CHECK(entry.unpackedSize == bytes.size(), "the entry holds the whole file");
    sizes[mode == ParseMode::Optimal ? 0 : 1] = entry.packed.size();
    if (entry.method == kStored) {
      MORVEX_FUZZ_CHECK(entry.packed == bytes, "a stored entry is the file");
      continue;
    }
    auto input = std::make_unique<uint8_t[]>(kEntryBufferSize);
    std::memset(input.get(), 0xA5, kEntryBufferSize);
    // An empty entry packs to no byte at all, and an empty vector's data() may be null.
    if (!entry.packed.empty()) std::memcpy(input.get(), entry.packed.data(), entry.packed.size());
    auto output = std::make_unique<uint8_t[]>(kEntryBufferSize);
    auto state = std::make_unique<ExplodeState>();
    MemoryHost host;
    const DecodeResult result =
        ExplodeEntry(*state, host, entry.flags, entry.unpackedSize, input.get(), output.get());
    MORVEX_FUZZ_CHECK(result == DecodeResult::Finished, "a packed entry decodes");
    MORVEX_FUZZ_CHECK(state->outputCount == entry.unpackedSize, "no match runs past the end");
    MORVEX_FUZZ_CHECK(bytes.empty() || std::memcmp(output.get(), bytes.data(), bytes.size()) == 0,
                      "the bytes come back as they went in");
    MORVEX_FUZZ_CHECK(CheckEntryCrc(output.get(), entry.unpackedSize,
                                    EntryCrc(bytes.data(), entry.unpackedSize)) == CrcCheck::Good,
                      "the entry's CRC passes");
  }
  MORVEX_FUZZ_CHECK(sizes[0] <= sizes[1], "the optimal parse is no larger than the greedy one");
  return 0;
}
