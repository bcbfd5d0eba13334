// explode_loop.cc: the fast decoding loop, in its two forms (coded or plain literals): it skips
// the checks while far from the ends of the input and the window and leaves the steps near them
// to the checked step, on the same reader.
#include "explode/explode_loop.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "explode/checked_step.h"
#include "explode/code_tables.h"
#include "explode/reference_explode_loop.h"
#include "explode/sliding_window.h"

namespace morvex {

namespace {

// The reader holds up to 63 bits and refills several bytes at once while the input is far from
// its end; near the ends, single checked steps go on with the same reader, fetching one byte at
// a time under the buffer-end rule. Fetching ahead must not change `inputPosition`, which is the
// number of bytes the plain reader would have fetched: the furthest bit that any request looked
// at, in bytes. Checked steps keep track of it. Fast steps need not, as long as a step looks
// fewer bits beyond the bits it uses (at most the widest table's width minus one: a 1-bit code)
// than the next step surely looks at (a flag and a literal, or a flag, the low bits and a
// distance lookup), and a fast step is never the last one. FastStepsFit checks that for the
// tables at hand; the built-in ones pass.

constexpr uint32_t kLongestStepOutput = 321;  // the longest match
constexpr uint32_t kFastCopyOverrun = 8;      // a match copy may write this much beyond its end

struct FastReader {
  const uint8_t* input;
  uint64_t buffer = 0;
  uint32_t count = 0;      // valid bits in `buffer`
  uint32_t fetched = 0;    // bytes taken, counting the repeats of the last byte
  uint32_t highWater = 0;  // furthest stream bit that a checked request looked at, plus one
};

// Makes sure `n` (at most 16) bits are held, fetching one byte at a time under the buffer-end
// rule, and notes how far the request looked.
inline void CheckedNeed(FastReader& reader, uint32_t n) {
  const uint32_t end = 8 * reader.fetched - reader.count + n;
  if (end > reader.highWater) reader.highWater = end;
  while (reader.count < n) {
    const uint32_t index =
        reader.fetched < kEntryBufferSize ? reader.fetched : kEntryBufferSize - 1;
    reader.buffer |= uint64_t{reader.input[index]} << reader.count;
    ++reader.fetched;
    reader.count += 8;
  }
}

inline void Drop(FastReader& reader, uint32_t n) {
  reader.buffer >>= n;
  reader.count -= n;
}

// The checked requests of CheckedStep.
inline uint32_t TakeBits(FastReader& reader, uint32_t n) {
  CheckedNeed(reader, n);
  const uint32_t value = static_cast<uint32_t>(reader.buffer) & kMaskTable[n];
  Drop(reader, n);
  return value;
}

inline const DecodeEntry* DecodeSymbol(FastReader& reader, const DecodeEntry* table,
                                       uint32_t lookupBits) {
  CheckedNeed(reader, lookupBits);
  const DecodeEntry* entry = &table[~static_cast<uint32_t>(reader.buffer) & kMaskTable[lookupBits]];
  while (entry->op > kLiteralOp) {
    if (entry->op == kInvalidOp) return nullptr;
    Drop(reader, entry->bits);
    const uint32_t bits = entry->op - kLiteralOp;
    CheckedNeed(reader, bits);
    entry = &entry->subtable[~static_cast<uint32_t>(reader.buffer) & kMaskTable[bits]];
  }
  Drop(reader, entry->bits);
  return entry;
}

// A match that lies wholly inside the window before the write position, with room for the
// overrun after it.
inline void FastCopy(uint8_t* bytes, uint32_t position, uint32_t distance, uint32_t length) {
  uint8_t* destination = bytes + position;
  const uint8_t* source = destination - distance;
  if (distance >= 8) {
    // 8 bytes at a time: each block reads only bytes written before it.
    uint8_t* const end = destination + length;
    do {
      std::memcpy(destination, source, 8);
      destination += 8;
      source += 8;
    } while (destination < end);
  } else if (distance == 1) {
    std::memset(destination, *source, length);
  } else {
    for (uint32_t i = 0; i < length; ++i) destination[i] = source[i];
  }
}

// Runs fast steps while no step can reach the end of the window (no flush, room for the copy
// overrun), the end of the input, or the end of the entry. Works on local copies of the reader
// and the window position: the window's byte stores could otherwise alias them, and the
// compiler would keep reloading them. Returns false when an invalid code was met.
template <bool kCodedLiterals>
inline bool FastSteps(FastReader& reader, Window& window, int32_t& remaining,
                      const ExplodeStreams& streams) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  const uint8_t* const input = reader.input;
  uint8_t* const bytes = window.state.slidingWindow;
  const DecodeEntry* const literalTable = streams.literalTable;
  const DecodeEntry* const lengthTable = streams.lengthTable;
  const DecodeEntry* const distanceTable = streams.distanceTable;
  const uint32_t literalMask = kMaskTable[streams.literalBits];
  const uint32_t lengthMask = kMaskTable[streams.lengthBits];
  const uint32_t distanceMask = kMaskTable[streams.distanceBits];
  uint64_t buffer = reader.buffer;
  uint32_t count = reader.count;
  uint32_t fetched = reader.fetched;
  uint32_t position = window.position;
  int32_t left = remaining;
  bool valid = true;

  auto drop = [&](uint32_t n) {
    buffer >>= n;
    count -= n;
  };
  // Returns null for an invalid code.
  auto decode = [&](const DecodeEntry* table, uint32_t mask) -> const DecodeEntry* {
    const DecodeEntry* entry = &table[~static_cast<uint32_t>(buffer) & mask];
    while (entry->op > kLiteralOp) {
      if (entry->op == kInvalidOp) return nullptr;
      drop(entry->bits);
      entry = &entry->subtable[~static_cast<uint32_t>(buffer) & kMaskTable[entry->op - kLiteralOp]];
    }
    drop(entry->bits);
    return entry;
  };

  while (left > static_cast<int32_t>(kLongestStepOutput) &&
         position <= kWindowSize - kLongestStepOutput - kFastCopyOverrun &&
         fetched <= kEntryBufferSize - 8) {
    // One load of 8 bytes brings the buffer to 56 bits or more: enough for the longest step
    // (flag, 7 low bits, 8-bit distance code, 16-bit length code, 8 extra bits: 40 bits) and
    // the look-ahead of its lookups.
    uint64_t word;
    std::memcpy(&word, input + fetched, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    buffer |= word << count;
    fetched += (63 - count) >> 3;
    count |= 56;

    const bool isLiteral = (buffer & 1) != 0;
    drop(1);
    if (isLiteral) {
      uint32_t literal;
      if constexpr (kCodedLiterals) {
        const DecodeEntry* entry = decode(literalTable, literalMask);
        if (entry == nullptr) {
          valid = false;
          break;
        }
        literal = entry->value;
      } else {
        literal = static_cast<uint32_t>(buffer);
        drop(8);
      }
      bytes[position++] = static_cast<uint8_t>(literal);
      --left;
      continue;
    }
    const uint32_t low = static_cast<uint32_t>(buffer) & kMaskTable[kLowBits];
    drop(kLowBits);
    const DecodeEntry* distanceEntry = decode(distanceTable, distanceMask);
    if (distanceEntry == nullptr) {
      valid = false;
      break;
    }
    const uint32_t distance = low + distanceEntry->value;
    const DecodeEntry* lengthEntry = decode(lengthTable, lengthMask);
    if (lengthEntry == nullptr) {
      valid = false;
      break;
    }
    uint32_t length = lengthEntry->value;
    if (lengthEntry->op != 0) {
      length += static_cast<uint32_t>(buffer) & 0xFF;
      drop(8);
    }
    left -= static_cast<int32_t>(length);
    if (distance <= position) {
      FastCopy(bytes, position, distance, length);
      position += length;
    } else {
      window.position = position;
      CopyMatch(window, distance, length);  // wraps, or reaches before the output
      position = window.position;
    }
  }
  reader.buffer = buffer;
  reader.count = count;
  reader.fetched = fetched;
  window.position = position;
  remaining = left;
  return valid;
}

template <bool kCodedLiterals>
DecodeResult FastLoop(ExplodeState& state, const ExplodeStreams& streams) {
  FastReader reader{streams.input};
  Window window{state, streams.output};
  bool valid = true;
  int32_t remaining = streams.unpackedSize;
  while (remaining > 0) {
    valid = FastSteps<kCodedLiterals>(reader, window, remaining, streams);
    if (!valid) break;
    valid = CheckedStep<kCodedLiterals>(reader, window, remaining, streams);
    if (!valid) break;
  }
  const uint32_t fetched = (reader.highWater + 7) / 8;
  state.inputPosition =
      static_cast<uint16_t>(fetched < kEntryBufferSize ? fetched : kEntryBufferSize);
  if (!valid) return DecodeResult::InvalidCode;  // the window stays unflushed
  FlushWindow(state, streams.output, window.position);
  return DecodeResult::Finished;
}

}  // namespace

bool FastStepsFit(const ExplodeStreams& streams, bool codedLiterals) {
  const uint32_t literalBits = codedLiterals ? streams.literalBits : 0;
  if (literalBits > kLiteralLookupBits || streams.lengthBits > kLengthLookupBits ||
      streams.distanceBits > kDistanceLookupBits || streams.lengthBits == 0 ||
      streams.distanceBits == 0 || (codedLiterals && literalBits == 0)) {
    return false;
  }
  const uint32_t widest = std::max({literalBits, streams.lengthBits, streams.distanceBits});
  const uint32_t literalLook = codedLiterals ? 1 + literalBits : 1 + 8;
  const uint32_t matchLook = 1 + (codedLiterals ? 7 : 6) + streams.distanceBits;
  return widest - 1 < std::min(literalLook, matchLook);
}

DecodeResult ExplodeCodedLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  if (!FastStepsFit(streams, true)) return PlainExplodeCodedLiterals(state, streams);
  return FastLoop<true>(state, streams);
}

DecodeResult ExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  if (!FastStepsFit(streams, false)) return PlainExplodeRawLiterals(state, streams);
  return FastLoop<false>(state, streams);
}

}  // namespace morvex
