// explode_loop.cc: the decoding loop, in its two forms (coded or plain literals).
#include "explode/explode_loop.h"

#include <cstring>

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

// Window state of one loop.
struct Window {
  ExplodeState& state;
  uint8_t* output;
  uint32_t position = 0;
  bool firstWindow = true;
};

inline void FlushIfFull(Window& window) {
  if (window.position == kWindowSize) {
    FlushWindow(window.state, window.output, kWindowSize);
    window.position = 0;
    window.firstWindow = false;
  }
}

// Copies `length` bytes from `distance` back, in chunks that never pass the end of the window.
void CopyMatch(Window& window, uint32_t distance, uint32_t length) {
  uint8_t* bytes = window.state.slidingWindow;
  uint32_t source = window.position - distance;  // may wrap below zero: masked next
  while (length > 0) {
    source &= kWindowSize - 1;
    uint32_t chunk = kWindowSize - (source > window.position ? source : window.position);
    if (chunk > length) chunk = length;
    length -= chunk;
    if (window.firstWindow && source >= window.position) {
      // Before the start of this entry's output: the window still holds an earlier entry.
      std::memset(bytes + window.position, 0, chunk);
      window.position += chunk;
      source += chunk;
    } else if (window.position - source >= chunk) {
      // A source after the window position counts as far away (unsigned difference); with
      // distances of at most 8192 its range then ends before the destination's begins.
      std::memcpy(bytes + window.position, bytes + source, chunk);
      window.position += chunk;
      source += chunk;
    } else {
      // The source runs into the bytes being written: byte by byte, so they are read again.
      for (uint32_t i = 0; i < chunk; ++i) bytes[window.position++] = bytes[source++];
    }
    FlushIfFull(window);
  }
}

template <bool kCodedLiterals>
int ExplodeLoop(ExplodeState& state, const ExplodeStreams& streams) {
  uint32_t inputPosition = state.inputPosition;
  BitReader reader{streams.input, inputPosition};
  Window window{state, streams.output};
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  int result = 0;
  int32_t remaining = streams.unpackedSize;
  while (remaining > 0) {
    if (TakeBits(reader, 1) != 0) {
      --remaining;
      uint32_t literal;
      if constexpr (kCodedLiterals) {
        const DecodeEntry* entry = DecodeSymbol(reader, streams.literalTable, streams.literalBits);
        if (entry == nullptr) {
          result = 1;
          break;
        }
        literal = entry->value & 0xFF;
      } else {
        literal = TakeBits(reader, 8);
      }
      state.slidingWindow[window.position++] = static_cast<uint8_t>(literal);
      FlushIfFull(window);
    } else {
      const uint32_t low = TakeBits(reader, kLowBits);
      const DecodeEntry* distanceEntry =
          DecodeSymbol(reader, streams.distanceTable, streams.distanceBits);
      if (distanceEntry == nullptr) {
        result = 1;
        break;
      }
      const uint32_t distance = low + distanceEntry->value;
      const DecodeEntry* lengthEntry =
          DecodeSymbol(reader, streams.lengthTable, streams.lengthBits);
      if (lengthEntry == nullptr) {
        result = 1;
        break;
      }
      uint32_t length = lengthEntry->value;
      if (lengthEntry->op != 0) length += TakeBits(reader, 8);
      remaining -= static_cast<int32_t>(length);  // a last match may run past the end
      CopyMatch(window, distance, length);
    }
  }
  state.inputPosition = static_cast<uint16_t>(inputPosition);
  if (result == 0) FlushWindow(state, streams.output, window.position);
  return result;
}

}  // namespace

uint32_t FlushWindow(ExplodeState& state, uint8_t* output, uint32_t count) {
  const uint32_t room = kEntryBufferSize - state.outputCount;
  const uint32_t copied = count < room ? count : room;
  std::memcpy(output + state.outputCount, state.slidingWindow, copied);
  state.outputCount = static_cast<uint16_t>(state.outputCount + copied);
  return copied;
}

int ExplodeCodedLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  return ExplodeLoop<true>(state, streams);
}

int ExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  return ExplodeLoop<false>(state, streams);
}

}  // namespace morvex
