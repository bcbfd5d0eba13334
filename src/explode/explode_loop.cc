// explode_loop.cc: the fast decoding loop, in its two forms (coded or plain literals): it skips
// the checks while far from the ends of the input and the window and leaves the steps near them
// to the checked step, on the same reader.
#include "explode/explode_loop.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "explode/checked_step.h"
#include "explode/code_tables.h"
#include "explode/fast_table.h"
#include "explode/pair_table.h"
#include "explode/reference_explode_loop.h"
#include "explode/sliding_window.h"

#if defined(__x86_64__) || defined(__i386__)
#define MORVEX_SHUFFLE_COPY 1
#include <immintrin.h>
#else
#define MORVEX_SHUFFLE_COPY 0
#endif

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

// Fills the buffer (`count` valid bits, fewer than 64) with whole bytes from `input` at
// `fetched` to 56 bits or more, with one load of 8 bytes, which must lie inside the input.
[[gnu::always_inline]] inline void RefillWhole(const uint8_t* input, uint64_t& buffer,
                                               uint32_t& count, uint32_t& fetched) {
  uint64_t word;
  std::memcpy(&word, input + fetched, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  buffer |= word << count;
  fetched += (63 - count) >> 3;
  count |= 56;
}

inline void Copy16(uint8_t* destination, const uint8_t* source) {
  std::memcpy(destination, source, 16);
}
inline void Copy8(uint8_t* destination, const uint8_t* source) {
  std::memcpy(destination, source, 8);
}

// A match whose distance is 2 to 7: written out byte by byte until the pattern repeats from 8
// bytes back or more, then copied 8 bytes at a time from that many bytes back, which hold the
// same pattern. May write up to 7 bytes past `length`.
inline void CopyShortPattern(uint8_t* destination, const uint8_t* source, uint32_t distance,
                             uint32_t length) {
  const uint32_t period = distance * ((8 + distance - 1) / distance);
  const uint32_t head = period < length ? period : length;
  for (uint32_t i = 0; i < head; ++i) destination[i] = source[i];
  for (uint32_t at = head; at < length; at += 8) Copy8(destination + at, destination + at - period);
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
      Copy8(destination, source);
      destination += 8;
      source += 8;
    } while (destination < end);
  } else if (distance == 1) {
    std::memset(destination, *source, length);
  } else {
    CopyShortPattern(destination, source, distance, length);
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
  [[maybe_unused]] uint64_t steps = 0;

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
    if constexpr (kCountSteps) ++steps;
    // One load of 8 bytes brings the buffer to 56 bits or more: enough for the longest step
    // (flag, 7 low bits, 8-bit distance code, 16-bit length code, 8 extra bits: 40 bits) and
    // the look-ahead of its lookups.
    RefillWhole(input, buffer, count, fetched);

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
  if constexpr (kCountSteps) window.state.steps.fast += steps;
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
    if constexpr (kCountSteps) ++state.steps.checked;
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

// ---- Straight into the output buffer ----
//
// With the built-in codes, which are complete, no step can fail, so nothing need stay unflushed
// and the window can be left out: matches read the output buffer itself. A source before the
// start of the output reads as zeros, as the window gives them before its first flush; after
// that flush every window position the distances reach holds this entry's own bytes, which the
// output holds at the same distance. Bytes past 65280 are dropped as the flushes drop them.

// The output side of the direct loop.
struct OutputWriter {
  uint8_t* output;
  uint32_t position = 0;  // bytes produced so far, those past kEntryBufferSize included
};

inline void PutLiteral(OutputWriter& writer, uint8_t byte) {
  if (writer.position < kEntryBufferSize) writer.output[writer.position] = byte;
  ++writer.position;
}

// Byte by byte, in increasing order, so that an overlapping source reads what it wrote.
inline void CopyMatch(OutputWriter& writer, uint32_t distance, uint32_t length) {
  uint8_t* const output = writer.output;
  for (uint32_t end = writer.position + length; writer.position < end; ++writer.position) {
    const uint32_t at = writer.position;
    if (at < kEntryBufferSize) output[at] = at >= distance ? output[at - distance] : uint8_t{0};
  }
}

// A fast copy may write this much past its end, or past the end of a longest match from the same
// start, whichever lies further.
constexpr uint32_t kDirectCopyOverrun = 32;
constexpr uint32_t kLiteralRun = 7;  // the most literals that one pass of a fast loop takes

// The longest code of the coded literals (the long-text set's, the only one). A refill leaves
// 56 bits or more, which hold this many literals with their flags, with no check of the count.
constexpr uint32_t kLongestLiteralCode = 13;
constexpr uint32_t kSureLiterals = 56 / (1 + kLongestLiteralCode);
static_assert(*std::max_element(kTextLiteralLengths.begin(), kTextLiteralLengths.end()) ==
              kLongestLiteralCode);
static_assert(kSureLiterals == 4 && kSureLiterals + 1 <= kLiteralRun);

// Copies a match on from `from` bytes to its `length`, `kBlock` bytes at a time (8 or 16), where
// every block reads only bytes written before it; the last block may run past the end.
template <uint32_t kBlock>
inline void CopyBlocksOn(uint8_t* destination, const uint8_t* source, uint32_t from,
                         uint32_t length) {
  uint8_t* const end = destination + length;
  for (uint32_t at = from; destination + at < end; at += kBlock) {
    if constexpr (kBlock == 16) {
      Copy16(destination + at, source + at);
    } else {
      Copy8(destination + at, source + at);
    }
  }
}

// A match whose source lies wholly inside the output, with room for the overrun after it. Up to
// 32 bytes go in straight-line copies; a loop runs only past that.
inline void CopyForward(uint8_t* destination, uint32_t distance, uint32_t length) {
  const uint8_t* source = destination - distance;
  if (distance >= 16) {
    // Every 16-byte block reads only bytes written before it.
    Copy16(destination, source);
    Copy16(destination + 16, source + 16);
    if (length > 32) {
      CopyBlocksOn<16>(destination, source, 32, length);
    }
  } else if (distance == 1) {
    uint64_t pattern = 0x0101010101010101u * *source;
    for (uint32_t at = 0; at < 32; at += 8) std::memcpy(destination + at, &pattern, 8);
    if (length > 32) std::memset(destination + 32, *source, length - 32);
  } else if (distance >= 8) {
    Copy8(destination, source);
    Copy8(destination + 8, source + 8);
    Copy8(destination + 16, source + 16);
    Copy8(destination + 24, source + 24);
    if (length > 32) {
      CopyBlocksOn<8>(destination, source, 32, length);
    }
  } else {
    CopyShortPattern(destination, source, distance, length);
  }
}

#if MORVEX_SHUFFLE_COPY

// ---- Short distances through a byte shuffle ----
//
// A match whose distance d is below 16 repeats the d bytes before it. Loaded once, they make its
// first 16 bytes with one shuffle, and every further 16 bytes come from the 16 before with another:
// no load reads a byte that the copy itself wrote, which would wait for the store to land.

struct ShuffleMasks {
  // first[d]: the 16 bytes that end at the write position (for d = 1, the last byte alone, in
  // byte 0), arranged as the first 16 bytes of a match at distance d. next16[d] and next32[d]: any
  // 16 bytes of such a match, arranged as the 16 bytes that come 16 or 32 bytes after them.
  alignas(16) uint8_t first[16][16];
  alignas(16) uint8_t next16[16][16];
  alignas(16) uint8_t next32[16][16];
};

constexpr ShuffleMasks MakeShuffleMasks() {
  ShuffleMasks masks{};
  for (uint32_t d = 1; d < 16; ++d) {
    for (uint32_t k = 0; k < 16; ++k) {
      masks.first[d][k] = static_cast<uint8_t>(d == 1 ? 0 : 16 - d + k % d);
      masks.next16[d][k] = static_cast<uint8_t>((16 + k) % d);
      masks.next32[d][k] = static_cast<uint8_t>((32 + k) % d);
    }
  }
  return masks;
}
constexpr ShuffleMasks kShuffleMasks = MakeShuffleMasks();

// A match whose distance is 1 to 15, with 16 bytes of output before it and room for 32 bytes of
// overrun after it. With `kStraightTail`, a match longer than 32 bytes is written on to the
// longest match's end with no loop to leave at the right turn (long text: its long matches at
// short distances are mostly runs of one byte as long as a match goes).
template <bool kStraightTail>
__attribute__((target("ssse3"))) inline void CopyShortByShuffle(uint8_t* destination,
                                                                uint32_t distance,
                                                                uint32_t length) {
  // A distance of 1 reads its one byte alone: a wider load over bytes stored one at a time just
  // before would wait for them to land.
  const __m128i last = distance == 1
                           ? _mm_cvtsi32_si128(destination[-1])
                           : _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination - 16));
  const __m128i next32 =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleMasks.next32[distance]));
  __m128i low = _mm_shuffle_epi8(
      last, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleMasks.first[distance])));
  __m128i high = _mm_shuffle_epi8(
      low, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleMasks.next16[distance])));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), high);
  if constexpr (kStraightTail) {
    if (length <= 32) return;
    static_assert(kLongestStepOutput <= 11 * 32 &&
                  11 * 32 <= kLongestStepOutput + kDirectCopyOverrun);
    length = 11 * 32;
  }
  for (uint32_t at = 32; at < length; at += 32) {
    low = _mm_shuffle_epi8(low, next32);
    high = _mm_shuffle_epi8(high, next32);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at + 16), high);
  }
}

#else

template <bool kStraightTail>
inline void CopyShortByShuffle(uint8_t*, uint32_t, uint32_t) {}  // no shuffle form to call it

#endif

// Keeps a compiler from moving the computation of `value` past this point (into the branches
// that use it), where it can: an empty asm that takes the value and may change it.
template <typename Value>
inline void KeepHere([[maybe_unused]] Value& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
  asm("" : "+r"(value));
#endif
}

// `word` shifted left by the low 6 bits of `count`. Where the processor's shift takes its count
// that way, the mask costs nothing, and the shift need not wait for it.
inline uint64_t ShiftLeftByCount(uint64_t word, uint32_t count) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("shlq %%cl, %0" : "+r"(word) : "c"(count));
  return word;
#else
  return word << (count & 63);
#endif
}

// `word` shifted right by the low 6 bits of `count`, the same way.
inline uint64_t ShiftRightByCount(uint64_t word, uint32_t count) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("shrq %%cl, %0" : "+r"(word) : "c"(count));
  return word;
#else
  return word >> (count & 63);
#endif
}

// Looks up the next code in a packed table of `rootMask` + 1 root slots. `drop` is given the
// slots whole, and must take only their low byte as the count of bits to drop.
template <typename Drop>
inline uint32_t FastLookup(const uint32_t* table, uint32_t rootMask, uint64_t& buffer, Drop drop) {
  uint32_t entry = table[static_cast<uint32_t>(buffer) & rootMask];
  if ((entry & kFastLink) != 0) {
    drop(entry);
    entry =
        table[(entry >> 16) + (static_cast<uint32_t>(buffer) & kMaskTable[(entry >> 8) & 0x1F])];
  }
  drop(entry);
  return entry;
}

// Takes a 1 flag and looks up the coded literal after it in a packed literal table with a root of
// `kRootBits`, and gives the literal in bits 16-23 (PickLiteral). The root slot is picked from
// the bits with the flag still in front (a masked even number, halved, which the load's address
// scale does): the load waits on the previous code's drop alone, not on the flag's drop after it
// as well.
template <uint32_t kRootBits = kFastLiteralBits, typename Drop>
inline uint32_t LiteralAfterFlag(const uint32_t* table, uint64_t& buffer, Drop drop) {
  uint64_t doubled = buffer & (uint64_t{(1u << kRootBits) - 1} << 1);
  KeepHere(doubled);  // else folded back into a shift and a mask of the shifted bits
  uint32_t entry =
      *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(table) + doubled * 2);
  drop(1);
  if ((entry & kFastLink) != 0) [[unlikely]] {
    drop(entry);
    entry =
        table[(entry >> 16) + (static_cast<uint32_t>(buffer) & kMaskTable[(entry >> 8) & 0x1F])];
  }
  const uint32_t picked = PickLiteral<kRootBits>(entry, buffer);
  drop(entry);
  return picked;
}

// Runs fast steps straight into the output while no step can reach the end of the entry (with
// room for the copy overrun and a run of literals) or the end of the input. Works on local
// copies of the reader and the position, which the output's byte stores could otherwise alias.
// With `kCountMatches`, adds the matches taken to `matches`: the probe that tells whether an
// entry's matches pay for the match-head table that PairedDirectSteps reads.
template <bool kCodedLiterals, bool kShuffle, bool kCountMatches = false>
[[gnu::always_inline]] inline void DirectSteps(FastReader& reader, OutputWriter& writer,
                                               int32_t& remaining, const FastTables& tables,
                                               StepCounts& counts,
                                               [[maybe_unused]] uint32_t* matches = nullptr) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  constexpr int32_t kMargin = kLongestStepOutput + kDirectCopyOverrun + kLiteralRun;
  const uint8_t* const input = reader.input;
  uint8_t* const output = writer.output;
  const uint32_t* const literalTable = tables.literal;
  const uint32_t* const lengthTable = tables.length;
  const uint32_t* const distanceTable = tables.distance;
  constexpr uint32_t kLengthMask = (1u << FastLengthBits(kCodedLiterals)) - 1;
  constexpr uint32_t kDistanceMask = (1u << kFastDistanceBits) - 1;
  uint64_t buffer = reader.buffer;
  uint32_t count = reader.count;
  // The next byte to fetch, and the position, are held as pointers: fewer registers live
  // through a step. What remains follows from the position, which grows as it falls.
  const uint8_t* next = input + reader.fetched;
  // With plain literals every step leaves the bits that the next step's first lookups read (a
  // flag, the low bits and the distance code) in the buffer, so that they need not wait for the
  // refill's load: it goes alongside them. A pass then refills up to three times, else twice,
  // each refill reading 8 bytes and moving on by 7 at most: it reads up to 22 bytes, or 15, from
  // where it starts.
  constexpr bool kHeldLookups = !kCodedLiterals;
  constexpr uint32_t kHeadLook = 1 + kLowBits + kFastDistanceBits;
  const uint8_t* const nextLimit = input + (kEntryBufferSize - (kHeldLookups ? 24 : 16));
  const uint32_t start = writer.position;
  uint8_t* at = output + start;
  uint8_t* const atLimit = remaining > kMargin ? at + (remaining - kMargin) : at;
  [[maybe_unused]] uint64_t steps = 0;

  // `count` holds the number of valid bits in its low 6 bits only: a slot is dropped whole (its
  // low byte is its bit count, below 64), so no step waits for the count to be cut out of it.
  auto drop = [&](uint32_t n) {
    buffer >>= n & 63;
    count -= n;
  };
  auto refill = [&]() {
    uint64_t word;
    std::memcpy(&word, next, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    buffer |= ShiftLeftByCount(word, count);
    next += (~count & 63) >> 3;
    count |= 56;
  };

  while (at < atLimit && next <= nextLimit) {
    // One load of 8 bytes brings the buffer to 56 bits or more: enough for the longest step
    // (flag, 7 low bits, 8-bit distance code, 16-bit length code, 8 extra bits: 40 bits), or for
    // a run of literals.
    if constexpr (kHeldLookups) {
      if ((count & 63) < kHeadLook) [[unlikely]] {
        refill();  // on the first pass only
      }
    } else {
      refill();
    }
    if ((buffer & 1) != 0) {
      // A literal, and more while the flags say so and the buffer holds them.
      uint32_t taken = 0;
      if constexpr (kCodedLiterals) {
        do {
          const uint32_t entry = LiteralAfterFlag(literalTable, buffer, drop);
          *at++ = static_cast<uint8_t>(entry >> 16);
          ++taken;
        } while ((buffer & 1) != 0 && taken < kSureLiterals);
        // One more where the buffer still holds it: long runs (BASIC's keywords and numbers)
        // then take fewer passes.
        if ((buffer & 1) != 0 && (count & 63) >= 1 + kLongestLiteralCode) {
          const uint32_t entry = LiteralAfterFlag(literalTable, buffer, drop);
          *at++ = static_cast<uint8_t>(entry >> 16);
          ++taken;
        }
      } else {
        // The first literal is held already; the refill goes alongside it.
        *at++ = static_cast<uint8_t>(buffer >> 1);
        drop(9);
        ++taken;
        refill();
        while ((buffer & 1) != 0 && taken < kLiteralRun && (count & 63) >= 9) {
          *at++ = static_cast<uint8_t>(buffer >> 1);
          drop(9);
          ++taken;
        }
      }
      if constexpr (kCountSteps) steps += taken;
      // A run of plain literals that ended on a 0 flag leaves a match next, which the margins
      // leave room for: taken at once, it costs no second guess of the flag. (Coded literals
      // gain nothing from it.)
      if (kCodedLiterals || (buffer & 1) != 0) continue;
      if (!kHeldLookups || (count & 63) < kHeadLook) refill();
    }
    if constexpr (kCountSteps) ++steps;
    if constexpr (kCountMatches) ++*matches;
    drop(1);
    const uint32_t low = static_cast<uint32_t>(buffer) & kMaskTable[kLowBits];
    drop(kLowBits);
    // The distance table is all root (fast_table.h).
    const uint32_t distanceEntry = distanceTable[static_cast<uint32_t>(buffer) & kDistanceMask];
    if constexpr (kHeldLookups) refill();
    drop(distanceEntry);
    const uint32_t distance = low + (distanceEntry >> 16);
    const uint32_t lengthEntry = FastLookup(lengthTable, kLengthMask, buffer, drop);
    uint32_t length = lengthEntry >> 16;
    if ((lengthEntry & kFastExtra) != 0) {
      length += static_cast<uint32_t>(buffer) & 0xFF;
      drop(8);
    }
    const uint32_t produced = static_cast<uint32_t>(at - output);
    if (kShuffle && distance < 16 && produced >= 16) {
      CopyShortByShuffle<kCodedLiterals>(at, distance, length);
      at += length;
    } else if (distance <= produced) {
      CopyForward(at, distance, length);
      at += length;
    } else {
      writer.position = static_cast<uint32_t>(at - output);
      CopyMatch(writer, distance, length);  // reaches before the output
      at = output + writer.position;
    }
  }
  reader.buffer = buffer;
  reader.count = count & 63;
  reader.fetched = static_cast<uint32_t>(next - input);
  writer.position = static_cast<uint32_t>(at - output);
  remaining -= static_cast<int32_t>(writer.position - start);
  if constexpr (kCountSteps) counts.fast += steps;
}

// Runs fast steps as DirectSteps does for coded literals, with the match-head table (pair_table.h):
// a match head whose distance and length codes are both in it takes one lookup instead of two that
// wait on each other, and literals come through the smaller literal table after it. Every step
// leaves the bits that the next step's first lookups read (flag, low bits and the match-head index)
// in the buffer, so that those lookups need not wait for the refill's load, which goes alongside
// them: a run of literals stops while it can still leave them, and a match head that the table
// leaves out refills after it. The loop is held to few instructions a step: it is bound by how
// many it can issue as much as by the lookups that wait on each other.
template <bool kShuffle>
[[gnu::always_inline]] inline void PairedDirectSteps(FastReader& reader, OutputWriter& writer,
                                                     int32_t& remaining, const FastTables& tables,
                                                     StepCounts& counts) {
  constexpr uint32_t kLowBits = 7;
  constexpr int32_t kMargin = kLongestStepOutput + kDirectCopyOverrun + kLiteralRun;
  const uint8_t* const input = reader.input;
  uint8_t* const output = writer.output;
  const uint32_t* const literalTable = tables.pair + kPairSlots;
  const uint32_t* const lengthTable = tables.length;
  const uint32_t* const pairTable = tables.pair;
  constexpr uint32_t kLiteralMask = (1u << kPairLiteralBits) - 1;
  constexpr uint32_t kLengthMask = (1u << kFastLengthBits) - 1;
  uint64_t buffer = reader.buffer;
  uint32_t count = reader.count;
  const uint8_t* next = input + reader.fetched;
  // A pass refills up to three times (its first step, a match after a run of literals, a match
  // head that the table leaves out), each refill reading 8 bytes and moving on by 7 at most: it
  // reads up to 22 bytes from where it starts.
  const uint8_t* const nextLimit = input + (kEntryBufferSize - 24);
  const uint32_t start = writer.position;
  uint8_t* at = output + start;
  uint8_t* const atLimit = remaining > kMargin ? at + (remaining - kMargin) : at;
  [[maybe_unused]] uint64_t steps = 0;
  constexpr uint32_t kHeadLook = 1 + kLowBits + kPairBits;
  constexpr uint32_t kRunLeast = 1 + kLongestLiteralCode + kHeadLook;

  // `count` holds the number of valid bits in its low 6 bits only: a slot is dropped whole (its
  // low byte is its bit count, below 64), so no step waits for the count to be cut out of it.
  // `head` holds the bits after the flag and the low bits, shifted along with the buffer at every
  // drop: the next match-head index is cut from it by a mask alone.
  uint64_t head = buffer >> (1 + kLowBits);
  auto drop = [&](uint32_t n) {
    head = ShiftRightByCount(buffer >> (1 + kLowBits), n);
    buffer >>= n & 63;
    count -= n;
  };
  auto refill = [&]() {
    uint64_t word;
    std::memcpy(&word, next, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    buffer |= ShiftLeftByCount(word, count);
    next += (~count & 63) >> 3;
    count |= 56;
  };
  // A literal's root slot, picked from the bits with its flag still in front (a masked even
  // number, halved, which the load's address scale does): the load waits on the previous code's
  // drop alone.
  auto literalSlot = [&]() {
    uint64_t doubled = buffer & (uint64_t{kLiteralMask} << 1);
    KeepHere(doubled);  // else folded back into a shift and a mask of the shifted bits
    return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(literalTable) +
                                              doubled * 2);
  };
  // The table holds one literal in every slot (its longest codes are two bits longer than its
  // root, which FoldOneBitSubTables leaves alone); a code longer than the root goes on in a
  // sub-table. Takes the flag and the literal, and gives the literal in bits 16-23.
  auto takeLiteral = [&](uint32_t slot) {
    drop(1);
    if ((slot & kFastLink) != 0) [[unlikely]] {
      drop(slot);
      slot = literalTable[(slot >> 16) +
                          (static_cast<uint32_t>(buffer) & kMaskTable[(slot >> 8) & 0x1F])];
    }
    drop(slot);
    return slot;
  };

  // Every step leaves those bits: only the first may find fewer.
  if ((count & 63) < kHeadLook && next <= nextLimit) {
    refill();
    head = buffer >> (1 + kLowBits);
  }
  while (at < atLimit && next <= nextLimit) {
    // Both lookups before the flag is tested: the one the flag asks for is under way even when
    // the guess at the flag was wrong. The refill for this step goes alongside them, and the
    // flag is tested on the bits held before it.
    uint32_t pairEntry = pairTable[static_cast<uint32_t>(head) & (kPairSlots - 1)];
    uint32_t literalEntry = literalSlot();
    KeepHere(pairEntry);
    KeepHere(literalEntry);
    const uint64_t held = buffer;
    refill();
    if ((held & 1) != 0) {
      // A literal, and more while the flags say so and the buffer holds them. Each next step's
      // lookups go before its flag is tested, as above: a wrong guess at the run's end finds
      // them under way. A run that ends on a 0 flag goes straight on to its match.
      *at++ = static_cast<uint8_t>(takeLiteral(literalEntry) >> 16);
      uint32_t taken = 1;
      bool toMatch = false;
      for (;;) {
        pairEntry = pairTable[static_cast<uint32_t>(head) & (kPairSlots - 1)];
        literalEntry = literalSlot();
        KeepHere(pairEntry);
        KeepHere(literalEntry);
        if ((buffer & 1) == 0) {
          toMatch = true;
          break;
        }
        if ((count & 63) < kRunLeast || taken >= 4) break;
        *at++ = static_cast<uint8_t>(takeLiteral(literalEntry) >> 16);
        ++taken;
      }
      if constexpr (kCountSteps) steps += taken;
      if (!toMatch) continue;
      refill();  // alongside the lookups, as above
    }
    if constexpr (kCountSteps) ++steps;
    // The slot gives the distance code, and the length unless it says the pair is elsewhere.
    const uint32_t distance =
        (static_cast<uint32_t>(buffer >> 1) & kMaskTable[kLowBits]) + (pairEntry >> 16);
    uint32_t length;
    drop(pairEntry);
    if ((pairEntry & kPairElsewhere) == 0) [[likely]] {
      // Bit 15 is clear here: the length is a byte that the processor can take whole.
      length = (pairEntry >> 8) & 0xFF;
    } else {
      const uint32_t lengthEntry = FastLookup(lengthTable, kLengthMask, buffer, drop);
      length = lengthEntry >> 16;
      if ((lengthEntry & kFastExtra) != 0) {
        length += static_cast<uint32_t>(buffer) & 0xFF;
        drop(8);
      }
      refill();
      head = buffer >> (1 + kLowBits);
    }
    const uint32_t produced = static_cast<uint32_t>(at - output);
    if (distance >= 16 && distance <= produced) [[likely]] {
      // Most matches take 16 bytes or fewer: one block, and a loop only past it.
      const uint8_t* const source = at - distance;
      Copy16(at, source);
      if (length > 16) CopyBlocksOn<16>(at, source, 16, length);
      at += length;
    } else if (kShuffle && distance < 16 && produced >= 16) {
      CopyShortByShuffle<true>(at, distance, length);
      at += length;
    } else if (distance <= produced) {
      CopyForward(at, distance, length);
      at += length;
    } else {
      writer.position = static_cast<uint32_t>(at - output);
      CopyMatch(writer, distance, length);  // reaches before the output
      at = output + writer.position;
    }
  }
  reader.buffer = buffer;
  reader.count = count & 63;
  reader.fetched = static_cast<uint32_t>(next - input);
  writer.position = static_cast<uint32_t>(at - output);
  remaining -= static_cast<int32_t>(writer.position - start);
  if constexpr (kCountSteps) {
    counts.fast += steps;
    counts.paired += steps;
  }
}

// Makes sure `n` bits are held without noting a look: the checked packed lookups note theirs
// from the slot they end in.
inline void Fetch(FastReader& reader, uint32_t n) {
  while (reader.count < n) {
    const uint32_t index =
        reader.fetched < kEntryBufferSize ? reader.fetched : kEntryBufferSize - 1;
    reader.buffer |= uint64_t{reader.input[index]} << reader.count;
    ++reader.fetched;
    reader.count += 8;
  }
}

// Looks up the next code in a packed table of `rootMask` + 1 root slots, noting how far the
// decode tables' lookup of the same code looks.
inline uint32_t CheckedLookup(FastReader& reader, const uint32_t* table, uint32_t rootMask) {
  Fetch(reader, kMaxCodeLength);
  const uint32_t start = 8 * reader.fetched - reader.count;
  const uint32_t entry =
      FastLookup(table, rootMask, reader.buffer, [&](uint32_t n) { Drop(reader, n & 0xFF); });
  const uint32_t end = start + ((entry >> 8) & 0x1F);
  if (end > reader.highWater) reader.highWater = end;
  return entry;
}

// One literal or match as CheckedStep decodes it, through the packed tables.
template <bool kCodedLiterals>
inline void PackedCheckedStep(FastReader& reader, OutputWriter& writer, int32_t& remaining,
                              const FastTables& tables) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  if (TakeBits(reader, 1) != 0) {
    --remaining;
    uint32_t literal;
    if constexpr (kCodedLiterals) {
      Fetch(reader, kMaxCodeLength);
      const uint64_t bits = reader.buffer;
      literal = PickLiteral<kFastLiteralBits>(
                    CheckedLookup(reader, tables.literal, (1u << kFastLiteralBits) - 1), bits) >>
                16;
    } else {
      literal = TakeBits(reader, 8);
    }
    PutLiteral(writer, static_cast<uint8_t>(literal));
    return;
  }
  const uint32_t low = TakeBits(reader, kLowBits);
  const uint32_t distance =
      low + (CheckedLookup(reader, tables.distance, (1u << kFastDistanceBits) - 1) >> 16);
  const uint32_t lengthEntry =
      CheckedLookup(reader, tables.length, (1u << FastLengthBits(kCodedLiterals)) - 1);
  uint32_t length = lengthEntry >> 16;
  if ((lengthEntry & kFastExtra) != 0) length += TakeBits(reader, 8);
  remaining -= static_cast<int32_t>(length);  // a last match may run past the end
  CopyMatch(writer, distance, length);
}

// Runs single steps near the end of the entry while the input is still far from its end: the
// bits come as in the fast loops, 8 bytes at a time, and a copy goes as there where its overrun
// stays inside the entry (later steps write over it), byte by byte where it does not. A step that
// may be the entry's last is left to the checked step, which notes how far it looks: a literal
// when one byte is left, a match that reaches the end (its bits are then put back).
template <bool kCodedLiterals, bool kShuffle>
inline void TailSteps(FastReader& reader, OutputWriter& writer, int32_t& remaining,
                      const FastTables& tables, StepCounts& counts) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  constexpr uint32_t kLiteralMask = (1u << kFastLiteralBits) - 1;
  constexpr uint32_t kLengthMask = (1u << FastLengthBits(kCodedLiterals)) - 1;
  constexpr uint32_t kDistanceMask = (1u << kFastDistanceBits) - 1;
  const uint8_t* const input = reader.input;
  uint8_t* const output = writer.output;
  uint64_t buffer = reader.buffer;
  uint32_t count = reader.count;
  uint32_t fetched = reader.fetched;
  uint32_t position = writer.position;
  int32_t left = remaining;
  [[maybe_unused]] uint64_t steps = 0;
  // Slots are dropped whole, as in the fast loops; here the count stays exact.
  auto drop = [&](uint32_t n) {
    buffer >>= n & 0xFF;
    count -= n & 0xFF;
  };

  while (left > 1 && fetched <= kEntryBufferSize - 8) {
    RefillWhole(input, buffer, count, fetched);
    if ((buffer & 1) != 0) {
      drop(1);
      uint32_t literal;
      if constexpr (kCodedLiterals) {
        const uint64_t bits = buffer;
        literal = PickLiteral<kFastLiteralBits>(
                      FastLookup(tables.literal, kLiteralMask, buffer, drop), bits) >>
                  16;
      } else {
        literal = static_cast<uint32_t>(buffer);
        drop(8);
      }
      output[position++] = static_cast<uint8_t>(literal);
      --left;
      if constexpr (kCountSteps) ++steps;
      continue;
    }
    const uint64_t heldBuffer = buffer;
    const uint32_t heldCount = count;
    drop(1);
    const uint32_t low = static_cast<uint32_t>(buffer) & kMaskTable[kLowBits];
    drop(kLowBits);
    // The distance table is all root (fast_table.h).
    const uint32_t distanceEntry = tables.distance[static_cast<uint32_t>(buffer) & kDistanceMask];
    drop(distanceEntry);
    const uint32_t distance = low + (distanceEntry >> 16);
    const uint32_t lengthEntry = FastLookup(tables.length, kLengthMask, buffer, drop);
    uint32_t length = lengthEntry >> 16;
    if ((lengthEntry & kFastExtra) != 0) {
      length += static_cast<uint32_t>(buffer) & 0xFF;
      drop(8);
    }
    if (static_cast<int32_t>(length) >= left) {
      buffer = heldBuffer;
      count = heldCount;
      break;
    }
    if constexpr (kCountSteps) ++steps;
    uint8_t* const at = output + position;
    if (distance > position || left - static_cast<int32_t>(length) < int32_t{kDirectCopyOverrun}) {
      writer.position = position;
      CopyMatch(writer, distance, length);
    } else if (kShuffle && distance < 16 && position >= 16) {
      CopyShortByShuffle<false>(at, distance, length);
    } else {
      CopyForward(at, distance, length);
    }
    position += length;
    left -= static_cast<int32_t>(length);
  }
  reader.buffer = buffer;
  reader.count = count;
  reader.fetched = fetched;
  writer.position = position;
  remaining = left;
  if constexpr (kCountSteps) counts.tail += steps;
}

// When the direct loop builds the match-head table: for entries of kPairLeast bytes or more,
// when their first kPairProbe bytes held kPairMatches matches or more.
constexpr uint32_t kPairLeast = 32768;
constexpr uint32_t kPairProbe = 4096;
constexpr uint32_t kPairMatches = 256;
constexpr uint32_t kCodedLowBits = 7;  // distance low bits where literals are coded
// The literal code where literals are coded (the long-text set's, the only such set), ordered
// for the literal table that follows the match-head table.
constexpr FastCode kPairedLiteralCode =
    OrderFastCode(kTextLiteralLengths.data(), kLiteralSymbols, FastSymbolNumbers{});
static_assert(kPairedLiteralCode.complete);

template <bool kCodedLiterals, bool kShuffle>
[[gnu::always_inline]] inline DecodeResult DirectLoop(ExplodeState& state,
                                                      const ExplodeStreams& streams,
                                                      const FastTables& tables) {
  // Complete codes have no invalid code: every step succeeds.
  FastReader reader{streams.input};
  OutputWriter writer{streams.output};
  int32_t remaining = streams.unpackedSize;
  bool paired = false;  // the match-head table is built and in use
  if constexpr (kCodedLiterals) {
    // The match-head table pays for its building only over many matches (short ones, then): in
    // an entry that is long, and whose first bytes hold many.
    constexpr int32_t kMargin = kLongestStepOutput + kDirectCopyOverrun + kLiteralRun;
    if (remaining >= static_cast<int32_t>(kPairLeast)) {
      int32_t probe = static_cast<int32_t>(kPairProbe) + kMargin;
      uint32_t matches = 0;
      DirectSteps<true, kShuffle, true>(reader, writer, probe, tables, state.steps, &matches);
      remaining -= static_cast<int32_t>(kPairProbe) + kMargin - probe;
      paired = matches >= kPairMatches;
      if (paired) {
        BuildPairTable(tables.distance, tables.length, kFastLengthBits, kCodedLowBits, tables.pair);
        paired = BuildFastTableOfCode(kPairedLiteralCode, kPairLiteralBits, kLiteralLookupBits,
                                      tables.pair + kPairSlots, kPairLiteralSlots);
      }
    }
  }
  while (remaining > 0) {
    if (kCodedLiterals && paired) {
      PairedDirectSteps<kShuffle>(reader, writer, remaining, tables, state.steps);
    } else {
      DirectSteps<kCodedLiterals, kShuffle>(reader, writer, remaining, tables, state.steps);
    }
    if (remaining <= 0) break;
    TailSteps<kCodedLiterals, kShuffle>(reader, writer, remaining, tables, state.steps);
    if constexpr (kCountSteps) ++state.steps.checked;
    PackedCheckedStep<kCodedLiterals>(reader, writer, remaining, tables);
  }
  const uint32_t fetched = (reader.highWater + 7) / 8;
  state.inputPosition =
      static_cast<uint16_t>(fetched < kEntryBufferSize ? fetched : kEntryBufferSize);
  state.outputCount = static_cast<uint16_t>(writer.position < kEntryBufferSize ? writer.position
                                                                               : kEntryBufferSize);
  return DecodeResult::Finished;
}

// Each form of the loop in a function of its own, so that the code of one does not move with
// changes to another.
template <bool kCodedLiterals>
[[gnu::noinline]] DecodeResult DirectLoopPlain(ExplodeState& state, const ExplodeStreams& streams,
                                               const FastTables& tables) {
  return DirectLoop<kCodedLiterals, false>(state, streams, tables);
}

#if MORVEX_SHUFFLE_COPY
template <bool kCodedLiterals>
[[gnu::noinline]] __attribute__((target("ssse3"))) DecodeResult DirectLoopShuffle(
    ExplodeState& state, const ExplodeStreams& streams, const FastTables& tables) {
  return DirectLoop<kCodedLiterals, true>(state, streams, tables);
}
#endif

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

bool ShuffleCopyAvailable() {
#if MORVEX_SHUFFLE_COPY
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

DecodeResult ExplodeBuiltIn(ExplodeState& state, const ExplodeStreams& streams,
                            const FastTables& tables, bool codedLiterals) {
  // The processor's features are read afresh for every entry: a few loads, no state of our own.
  return ExplodeBuiltIn(state, streams, tables, codedLiterals,
                        ShuffleCopyAvailable() ? CopyForm::Shuffle : CopyForm::Plain);
}

DecodeResult ExplodeBuiltIn(ExplodeState& state, const ExplodeStreams& streams,
                            const FastTables& tables, bool codedLiterals, CopyForm form) {
  if (!FastStepsFit(streams, codedLiterals) ||
      streams.unpackedSize > static_cast<int32_t>(kEntryBufferSize)) {
    return codedLiterals ? ExplodeCodedLiterals(state, streams)
                         : ExplodeRawLiterals(state, streams);
  }
#if MORVEX_SHUFFLE_COPY
  if (form == CopyForm::Shuffle) {
    return codedLiterals ? DirectLoopShuffle<true>(state, streams, tables)
                         : DirectLoopShuffle<false>(state, streams, tables);
  }
#else
  (void)form;
#endif
  return codedLiterals ? DirectLoopPlain<true>(state, streams, tables)
                       : DirectLoopPlain<false>(state, streams, tables);
}

DecodeResult ExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams) {
  if (!FastStepsFit(streams, false)) return PlainExplodeRawLiterals(state, streams);
  return FastLoop<false>(state, streams);
}

}  // namespace morvex
