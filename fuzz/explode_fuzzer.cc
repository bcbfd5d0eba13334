// explode_fuzzer.cc: random packed data straight into the explode decoder and the CRC check.
//
// Input layout:
//   byte 0    the entry's flags (bit 0: text)
//   bytes 1-2 unpackedSize, little-endian, taken modulo 65281
//   byte 3    heap: 0 to 7 allocations succeed before it refuses; anything else never refuses
//   bytes 4-7 the stored crc, little-endian
//   rest      the packed bytes, at the start of a zero-filled input buffer as the reader leaves it
//             (at most 65280 of them)
// The decoder must end with 0 (or 3 when the heap refused), give back every table block, stay
// inside both buffers, produce unpackedSize bytes (a last match may run on by at most 320),
// never read what an earlier entry left in its window, and leave the CRC check's answer honest.
// The direct decoding loop, in both of its copy forms, must also agree with the plain, fully
// checked one in every observable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "explode/builtin_tables.h"
#include "explode/code_tables.h"
#include "explode/crc32.h"
#include "explode/explode.h"
#include "explode/explode_loop.h"
#include "explode/reference_explode_loop.h"
#include "fuzz_check.h"
#include "platform/memory_host.h"
#include "platform/platform.h"

namespace morvex::fuzz {
namespace {

constexpr uint32_t kLongestMatch = 321;

struct Decoded {
  DecodeResult result = DecodeResult::Finished;
  uint32_t outputCount = 0;
  std::unique_ptr<uint8_t[]> output;
};

// One decode with a window and output buffer that hold `stale` bytes from an "earlier entry".
Decoded Decode(const uint8_t* input, uint8_t flags, uint32_t unpackedSize, long allocations,
               uint8_t stale) {
  auto state = std::make_unique<ExplodeState>();
  std::memset(state->slidingWindow, stale, sizeof state->slidingWindow);
  state->inputPosition = 1234;
  state->outputCount = 4321;
  Decoded decoded;
  decoded.output = std::make_unique<uint8_t[]>(kEntryBufferSize);
  std::memset(decoded.output.get(), stale, kEntryBufferSize);
  MemoryHost host;
  host.allocationsUntilRefusal = allocations;
  decoded.result = ExplodeEntry(*state, host, flags, unpackedSize, input, decoded.output.get());
  decoded.outputCount = state->outputCount;
  MORVEX_FUZZ_CHECK(host.liveBlocks == 0, "every table block is given back");
  MORVEX_FUZZ_CHECK(state->inputPosition <= kEntryBufferSize, "the input position stays inside");
  MORVEX_FUZZ_CHECK(decoded.outputCount <= kEntryBufferSize, "the output stays inside");
  if (decoded.result == DecodeResult::NoMemory) {
    MORVEX_FUZZ_CHECK(allocations >= 0, "only a refusing heap runs out of memory");
    for (uint32_t i = 0; i < kEntryBufferSize; ++i) {
      MORVEX_FUZZ_CHECK(decoded.output[i] == stale, "no output without tables");
    }
  } else {
    // The built-in codes are complete: no code is invalid or over-subscribed.
    MORVEX_FUZZ_CHECK(decoded.result == DecodeResult::Finished, "the decoder runs to its end");
    uint32_t most = unpackedSize + kLongestMatch - 1;
    if (most > kEntryBufferSize) most = kEntryBufferSize;
    MORVEX_FUZZ_CHECK(decoded.outputCount >= unpackedSize && decoded.outputCount <= most,
                      "unpackedSize bytes come out, and at most one match more");
  }
  return decoded;
}

// Runs the plain loop and the direct loop in both copy forms (the shuffle where the processor has
// it) on the same input and stale state; they must agree in result, output count, input position
// and every output byte.
void CompareLoops(const uint8_t* input, uint8_t flags, uint32_t unpackedSize) {
  const TableSet set = ChooseTableSet(flags, unpackedSize);
  const bool coded = set == TableSet::LongText;
  MemoryHost host;
  TableSetTables plainTables;
  MORVEX_FUZZ_CHECK(BuildTableSet(host, set, plainTables) == BuildResult::Complete,
                    "the plain tables of a built-in set build");
  struct Run {
    std::unique_ptr<uint8_t[]> output = std::make_unique<uint8_t[]>(kEntryBufferSize);
    std::unique_ptr<ExplodeState> state = std::make_unique<ExplodeState>();
    DecodeResult result = DecodeResult::NoMemory;  // until the loop has run
  };
  Run plain;
  Run shuffled;     // the processor's best form
  Run directPlain;  // with plain match copies
  for (Run* run : {&plain, &shuffled, &directPlain}) {
    std::memset(run->output.get(), 0x5A, kEntryBufferSize);
    std::memset(run->state->slidingWindow, 0xC3, kWindowSize);
  }
  const ExplodeStreams streams{input,
                               plain.output.get(),
                               static_cast<int32_t>(unpackedSize),
                               plainTables.tables[0],
                               plainTables.tables[1],
                               plainTables.tables[2],
                               plainTables.widths[0],
                               plainTables.widths[1],
                               plainTables.widths[2]};
  plain.result = coded ? ExplodeCodedLiterals(*plain.state, streams)
                       : ExplodeRawLiterals(*plain.state, streams);
  FreeTableSet(host, plainTables);
  const auto runDirect = [&](Run& run, CopyForm form) {
    FastTables tables;
    MORVEX_FUZZ_CHECK(TakeFastTableSet(host, set, tables), "the packed tables are taken");
    run.result =
        ExplodeBuiltIn(*run.state, input, run.output.get(), unpackedSize, tables, coded, form);
    FreeFastTableSet(host, tables);
  };
  runDirect(directPlain, CopyForm::Plain);
  runDirect(shuffled, ShuffleCopyAvailable() ? CopyForm::Shuffle : CopyForm::Plain);
  MORVEX_FUZZ_CHECK(host.liveBlocks == 0, "every table block is given back");
  for (const Run* run : {&shuffled, &directPlain}) {
    MORVEX_FUZZ_CHECK(run->result == plain.result, "the direct loop ends as the plain one");
    MORVEX_FUZZ_CHECK(run->state->outputCount == plain.state->outputCount,
                      "the direct loop writes as many bytes as the plain one");
    MORVEX_FUZZ_CHECK(run->state->inputPosition == plain.state->inputPosition,
                      "the direct loop reads as far as the plain one");
    MORVEX_FUZZ_CHECK(std::memcmp(run->output.get(), plain.output.get(), kEntryBufferSize) == 0,
                      "the direct loop writes the plain one's bytes");
  }
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  using namespace morvex::fuzz;
  if (size < 8) return 0;
  const uint8_t flags = data[0];
  const uint32_t unpackedSize =
      static_cast<uint32_t>(data[1] | (data[2] << 8)) % (kEntryBufferSize + 1);
  const long allocations = data[3] < 8 ? data[3] : -1;
  const uint32_t crc = static_cast<uint32_t>(data[4]) | (static_cast<uint32_t>(data[5]) << 8) |
                       (static_cast<uint32_t>(data[6]) << 16) |
                       (static_cast<uint32_t>(data[7]) << 24);
  std::size_t packedSize = size - 8;
  if (packedSize > kEntryBufferSize) packedSize = kEntryBufferSize;
  auto input = std::make_unique<uint8_t[]>(kEntryBufferSize);
  std::memset(input.get(), 0, kEntryBufferSize);
  std::memcpy(input.get(), data + 8, packedSize);

  const Decoded first = Decode(input.get(), flags, unpackedSize, allocations, 0x00);
  const Decoded second = Decode(input.get(), flags, unpackedSize, allocations, 0xA5);
  MORVEX_FUZZ_CHECK(first.result == second.result && first.outputCount == second.outputCount,
                    "an earlier entry's window changes nothing");
  MORVEX_FUZZ_CHECK(std::memcmp(first.output.get(), second.output.get(), first.outputCount) == 0,
                    "an earlier entry's window changes no byte");
  CompareLoops(input.get(), flags, unpackedSize);
  if (first.result == DecodeResult::Finished) {
    const CrcCheck check = CheckEntryCrc(first.output.get(), unpackedSize, crc);
    const bool matches = EntryCrc(first.output.get(), unpackedSize) == crc;
    MORVEX_FUZZ_CHECK(check == (matches ? CrcCheck::Good : CrcCheck::Bad),
                      "the CRC check answers good or bad truly");
  }
  return 0;
}
