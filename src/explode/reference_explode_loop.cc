// reference_explode_loop.cc: the plain decoding loop: a 32-bit bit reader that fetches one byte
// whenever a request needs more bits than it holds, and every symbol checked.
#include "explode/reference_explode_loop.h"

#include "archive/format.h"
#include "explode/code_tables.h"
#include "explode/sliding_window.h"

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

// One literal or match. Returns false when an invalid code was met.
template <bool kCodedLiterals>
bool Step(BitReader& reader, Window& window, int32_t& remaining, const ExplodeStreams& streams) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  if (TakeBits(reader, 1) != 0) {
    --remaining;
    uint32_t literal;
    if constexpr (kCodedLiterals) {
      const DecodeEntry* entry = DecodeSymbol(reader, streams.literalTable, streams.literalBits);
      if (entry == nullptr) return false;
      literal = entry->value & 0xFF;
    } else {
      literal = TakeBits(reader, 8);
    }
    PutLiteral(window, static_cast<uint8_t>(literal));
    return true;
  }
  const uint32_t low = TakeBits(reader, kLowBits);
  const DecodeEntry* distanceEntry =
      DecodeSymbol(reader, streams.distanceTable, streams.distanceBits);
  if (distanceEntry == nullptr) return false;
  const uint32_t distance = low + distanceEntry->value;
  const DecodeEntry* lengthEntry = DecodeSymbol(reader, streams.lengthTable, streams.lengthBits);
  if (lengthEntry == nullptr) return false;
  uint32_t length = lengthEntry->value;
  if (lengthEntry->op != 0) length += TakeBits(reader, 8);
  remaining -= static_cast<int32_t>(length);  // a last match may run past the end
  CopyMatch(window, distance, length);
  return true;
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
    valid = Step<kCodedLiterals>(reader, window, remaining, streams);
  }
  state.inputPosition = static_cast<uint16_t>(inputPosition);
  if (!valid) return DecodeResult::InvalidCode;  // the window stays unflushed
  FlushWindow(state, streams.output, window.position);
  return DecodeResult::Finished;
}

// A failed build of a built-in table as the decoder reports it; the numbers are the same.
DecodeResult DecodeResultOf(BuildResult result) {
  switch (result) {
    case BuildResult::Complete:
      return DecodeResult::Finished;
    case BuildResult::Incomplete:
      return DecodeResult::InvalidCode;
    case BuildResult::OverSubscribed:
      return DecodeResult::OverSubscribedCode;
    case BuildResult::NoMemory:
      break;
  }
  return DecodeResult::NoMemory;
}

}  // namespace

DecodeResult ExplodeCodedLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  return PlainLoop<true>(state, streams);
}

DecodeResult ExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  return PlainLoop<false>(state, streams);
}

BuildResult BuildTableSet(Host& host, TableSet set, TableSetTables& built) {
  const TableSetCodes codes = CodesOf(set);
  built = TableSetTables{};
  built.widths[0] = kLiteralLookupBits;
  built.widths[1] = kLengthLookupBits;
  built.widths[2] = kDistanceLookupBits;
  // The descriptions are constants, so their lengths are expanded at compile time.
  const uint8_t* lengths[3] = {codes.literalLengths, codes.lengthLengths, codes.distanceLengths};
  const uint16_t* bases[3] = {nullptr, codes.lengthBase, codes.distanceBase};
  for (int kind = 0; kind < 3; ++kind) {
    if (lengths[kind] == nullptr) continue;
    const bool literal = kind == 0;
    const BuildResult result = BuildDecodeTable(
        host, lengths[kind], literal ? kLiteralSymbols : kLengthSymbols,
        literal ? kLiteralSymbols : 0, bases[kind], literal ? nullptr : kExtraBitsTable.data(),
        built.tables[kind], built.widths[kind]);
    if (result != BuildResult::Complete) {
      // Nothing to free after OverSubscribed or NoMemory.
      if (result != BuildResult::Incomplete) built.tables[kind] = nullptr;
      FreeTableSet(host, built);
      return result;
    }
  }
  return BuildResult::Complete;
}

void FreeTableSet(Host& host, TableSetTables& built) {
  for (int kind = 2; kind >= 0; --kind) {
    FreeDecodeTable(host, built.tables[kind]);
    built.tables[kind] = nullptr;
  }
}

DecodeResult ExplodeWithDecodeTables(ExplodeState& state, Host& host, TableSet set,
                                     int32_t unpackedSize, const uint8_t* input, uint8_t* output) {
  TableSetTables built;
  const BuildResult buildResult = BuildTableSet(host, set, built);
  if (buildResult != BuildResult::Complete) return DecodeResultOf(buildResult);
  const ExplodeStreams streams{input,           output,          unpackedSize,
                               built.tables[0], built.tables[1], built.tables[2],
                               built.widths[0], built.widths[1], built.widths[2]};
  const DecodeResult result = set == TableSet::LongText ? ExplodeCodedLiterals(state, streams)
                                                        : ExplodeRawLiterals(state, streams);
  FreeTableSet(host, built);
  return result;
}

}  // namespace morvex
