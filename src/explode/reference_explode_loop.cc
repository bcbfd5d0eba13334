// reference_explode_loop.cc: the plain decoding loop: a 32-bit bit reader that fetches one byte
// whenever a request needs more bits than it holds, and the checked step for every symbol.
#include "explode/reference_explode_loop.h"

#include "explode/checked_step.h"
#include "explode/code_tables.h"

namespace morvex {

namespace {

// LSB-first bit reader over the input buffer; holds fewer than 24 bits between requests.
struct BitReader {
  const uint8_t* input;
  uint32_t& inputPosition;
  uint32_t buffer = 0;
  uint32_t count = 0;
};

// Makes sure `n` (at most 16) bits are held, fetching one byte at a time. Past the end of the
// buffer the last byte comes again and again, so a runaway stream never reads outside it.
inline void NeedBits(BitReader& reader, uint32_t n) {
  while (reader.count < n) {
    uint32_t byte;
    if (reader.inputPosition < kEntryBufferSize) {
      byte = reader.input[reader.inputPosition++];
    } else {
      byte = reader.input[kEntryBufferSize - 1];
    }
    reader.buffer |= byte << reader.count;
    reader.count += 8;
  }
}

inline void DropBits(BitReader& reader, uint32_t n) {
  reader.buffer >>= n;
  reader.count -= n;
}

inline uint32_t TakeBits(BitReader& reader, uint32_t n) {
  NeedBits(reader, n);
  const uint32_t value = reader.buffer & kMaskTable[n];
  DropBits(reader, n);
  return value;
}

// Finds the entry of the next code. Codes stand inverted on the stream, so the index is made of
// the complement of the stream bits. Returns null for an invalid code.
inline const DecodeEntry* DecodeSymbol(BitReader& reader, const DecodeEntry* table,
                                       uint32_t lookupBits) {
  NeedBits(reader, lookupBits);
  const DecodeEntry* entry = &table[~reader.buffer & kMaskTable[lookupBits]];
  while (entry->op > kLiteralOp) {
    if (entry->op == kInvalidOp) return nullptr;
    DropBits(reader, entry->bits);
    const uint32_t bits = entry->op - kLiteralOp;
    NeedBits(reader, bits);
    entry = &entry->subtable[~reader.buffer & kMaskTable[bits]];
  }
  DropBits(reader, entry->bits);
  return entry;
}

template <bool kCodedLiterals>
DecodeResult PlainLoop(ExplodeState& state, const ExplodeStreams& streams) {
  uint32_t inputPosition = state.inputPosition;
  BitReader reader{streams.input, inputPosition};
  Window window{state, streams.output};
  bool valid = true;
  int32_t remaining = streams.unpackedSize;
  while (remaining > 0 && valid) {
    if constexpr (kCountSteps) ++state.steps.plain;
    valid = CheckedStep<kCodedLiterals>(reader, window, remaining, streams);
  }
  state.inputPosition = static_cast<uint16_t>(inputPosition);
  if (!valid) return DecodeResult::InvalidCode;  // the window stays unflushed
  FlushWindow(state, streams.output, window.position);
  return DecodeResult::Finished;
}

}  // namespace

DecodeResult PlainExplodeCodedLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  return PlainLoop<true>(state, streams);
}

DecodeResult PlainExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  return PlainLoop<false>(state, streams);
}

}  // namespace morvex
