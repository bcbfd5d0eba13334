// explode_loop.cc: the direct loop over the built-in codes: fast steps while the entry's end and
// the input's end are far, single fast steps near the entry's end, and a checked step for any
// step that may be the entry's last. One bit reader and one match-copy dispatch serve them all.
#include "explode/explode_loop.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "archive/format.h"
#include "explode/code_tables.h"
#include "explode/processor_features.h"

#if defined(__x86_64__) || defined(__i386__)
#define MORVEX_SHUFFLE_COPY 1
#include <immintrin.h>
#else
#define MORVEX_SHUFFLE_COPY 0
#endif

namespace morvex {

namespace {

// ---- Budgets ----
//
// The reader holds up to 63 bits and refills 8 bytes at once while the input is far from its
// end; near the ends, checked steps go on with the same reader, fetching one byte at a time under
// the buffer-end rule. Fetching ahead must not change `inputPosition`, which is the number of
// bytes the plain reader would have fetched: the furthest bit that any request looked at, in
// bytes. Checked steps keep track of it. Fast steps need not, as long as a step looks fewer bits
// beyond the bits it uses (at most the plain tables' widest root less one: a 1-bit code) than
// the next step surely looks at (a flag and a literal, or a flag, the low bits and a distance
// lookup), and a fast step is never an entry's last.

constexpr uint32_t kLongestStepOutput = 321;  // the longest match
constexpr uint32_t kLongestLiteralCode = 13;  // of the long-text set, the only coded literals
constexpr uint32_t kLongestStepBits = 1 + 7 + 8 + 16 + 8;  // flag, low bits, distance code,
                                                           // length code, extra bits
static_assert(*std::max_element(kTextLiteralLengths.begin(), kTextLiteralLengths.end()) ==
              kLongestLiteralCode);

// The look-ahead of a step stays short of what the next step surely looks at.
constexpr uint32_t kWidestPlainRoot =
    std::max({kLiteralLookupBits, kLengthLookupBits, kDistanceLookupBits});
static_assert(kWidestPlainRoot - 1 < 1 + kLiteralLookupBits && kWidestPlainRoot - 1 < 1 + 8 &&
              kWidestPlainRoot - 1 < 1 + 6 + kDistanceLookupBits);

// A refill loads 8 bytes and moves on by whole bytes, to kRefillBits held bits or more.
constexpr uint32_t kRefillLoad = 8;
constexpr uint32_t kRefillBits = 56;
constexpr uint32_t kRefillAdvance = (64 - 1) / 8;  // whole bytes that fit beside 1 held bit
static_assert(kRefillBits == 64 - kRefillLoad && kRefillAdvance == 7);
static_assert(kLongestStepBits <= kRefillBits);  // one refill covers the longest step

// The input that `refills` refills of one pass may read, from where the pass starts: each moves
// on by kRefillAdvance bytes at most, and the last loads kRefillLoad from where it stands.
constexpr uint32_t InputReach(uint32_t refills) {
  return (refills - 1) * kRefillAdvance + kRefillLoad;
}
static_assert(InputReach(1) == 8 && InputReach(4) == 29);

// The output one pass may write: the longest match with its copy's overrun (kCopyOverrun past
// its end, or past the end of a longest match from the same start, whichever lies further), or a
// run of literals.
constexpr uint32_t kCopyOverrun = 32;
constexpr uint32_t kLiteralRun = 7;
constexpr int32_t kOutputMargin = kLongestStepOutput + kCopyOverrun + kLiteralRun;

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

// Keeps a compiler from moving the computation of `value` past this point (into the branches
// that use it), where it can: an empty asm that takes the value and may change it.
template <typename Value>
inline void KeepHere([[maybe_unused]] Value& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
  asm("" : "+r"(value));
#endif
}

// ---- The bit reader ----

struct BitReader {
  const uint8_t* input;
  const uint8_t* next;     // the next byte to load, inside the input
  uint64_t buffer = 0;     // held bits, the next stream bit in bit 0
  uint32_t count = 0;      // held bits in its low 6 bits; the bits above them mean nothing
  uint32_t beyond = 0;     // bytes a checked fetch took past the input's end (its last byte)
  uint32_t highWater = 0;  // furthest stream bit that a checked request looked at, plus one

  [[nodiscard]] uint32_t Held() const { return count & 63; }

  // Brings the buffer to kRefillBits bits or more with one load of kRefillLoad bytes at `next`,
  // which must lie inside the input.
  [[gnu::always_inline]] void Refill() {
    uint64_t word;
    std::memcpy(&word, next, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    buffer |= ShiftLeftByCount(word, count);
    next += (~count & 63) >> 3;
    count |= kRefillBits;
  }

  // Drops the bits that `slot` counts in its low 6 bits: a table slot is dropped whole (its low
  // byte is its bit count, below 64), so no step waits for the count to be cut out of it.
  [[gnu::always_inline]] void Drop(uint32_t slot) {
    buffer >>= slot & 63;
    count -= slot;
  }

  // Drop, with `head`, the bits after a flag and 7 low bits, shifted along: the next match-head
  // index is then cut from it by a mask alone.
  [[gnu::always_inline]] void DropAlong(uint32_t slot, uint64_t& head) {
    head = ShiftRightByCount(buffer >> 8, slot);
    Drop(slot);
  }

  // Bytes taken from the start of the input, the repeats of its last byte included.
  [[nodiscard]] uint32_t Fetched() const { return static_cast<uint32_t>(next - input) + beyond; }

  // Makes sure `n` (at most 24) bits are held, fetching one byte at a time under the buffer-end
  // rule; with `kNote`, notes how far the request looks.
  template <bool kNote>
  void FetchChecked(uint32_t n) {
    if constexpr (kNote) highWater = std::max(highWater, 8 * Fetched() - Held() + n);
    while (Held() < n) {
      uint32_t byte;
      if (next < input + kEntryBufferSize) {
        byte = *next++;
      } else {
        byte = input[kEntryBufferSize - 1];
        ++beyond;
      }
      buffer |= uint64_t{byte} << Held();
      count += 8;
    }
  }

  // `n` plain bits, by a checked request.
  uint32_t TakeChecked(uint32_t n) {
    FetchChecked<true>(n);
    const uint32_t value = static_cast<uint32_t>(buffer) & kMaskTable[n];
    Drop(n);
    return value;
  }
};

// Looks up the next code in a packed table of `rootMask` + 1 root slots and drops it.
[[gnu::always_inline]] inline uint32_t Lookup(BitReader& reader, const uint32_t* table,
                                              uint32_t rootMask) {
  uint32_t entry = table[static_cast<uint32_t>(reader.buffer) & rootMask];
  if ((entry & kFastLink) != 0) {
    reader.Drop(entry);
    // The sub-table's width masks the bits by arithmetic: a table of masks would add a load
    // that the sub-table's waits for.
    const uint32_t width = (entry >> 8) & 0x1F;
    entry = table[(entry >> 16) + (static_cast<uint32_t>(reader.buffer) & ((1u << width) - 1))];
  }
  reader.Drop(entry);
  return entry;
}

// The same, noting how far the plain tables' lookup of the same code looks.
inline uint32_t CheckedLookup(BitReader& reader, const uint32_t* table, uint32_t rootMask) {
  reader.FetchChecked<false>(kMaxCodeLength);
  const uint32_t start = 8 * reader.Fetched() - reader.Held();
  const uint32_t entry = Lookup(reader, table, rootMask);
  reader.highWater = std::max(reader.highWater, start + ((entry >> 8) & 0x1F));
  return entry;
}

// The length of a match whose match-head slot says it is not all there, from the bits after
// the slot's: the 8 extra bits after a length code that the slot took, or the length code and
// its extra bits.
[[gnu::always_inline]] inline uint32_t LengthAfterHead(BitReader& reader, uint32_t pairEntry,
                                                       const uint32_t* lengthTable,
                                                       uint32_t rootMask) {
  uint32_t length;
  bool extra;
  if ((pairEntry & kPairExtra) != 0) {
    length = (pairEntry >> 8) & 0x7F;
    extra = true;
  } else {
    const uint32_t lengthEntry = Lookup(reader, lengthTable, rootMask);
    length = lengthEntry >> 16;
    extra = (lengthEntry & kFastExtra) != 0;
  }
  if (extra) {
    length += static_cast<uint32_t>(reader.buffer) & 0xFF;
    reader.Drop(8);
  }
  return length;
}

// The root slot of the coded literal after a 1 flag in the entry's literal table, picked from the
// bits with the flag still in front (a masked even number, halved, which the load's address scale
// does): the load waits on the previous code's drop alone, not on the flag's drop after it too.
[[gnu::always_inline]] inline uint32_t LiteralSlot(const BitReader& reader, const uint32_t* table) {
  uint64_t doubled = reader.buffer & (uint64_t{(1u << kFastLiteralBits) - 1} << 1);
  KeepHere(doubled);  // else folded back into a shift and a mask of the shifted bits
  return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(table) + doubled * 2);
}

// Takes the flag and the literal whose root slot LiteralSlot gave (the literal table is all root:
// a slot holds the two literals one bit past it) and gives the literal in bits 16-23. `head` is
// shifted along (BitReader::DropAlong).
[[gnu::always_inline]] inline uint32_t TakeLiteral(BitReader& reader, uint32_t slot,
                                                   uint64_t& head) {
  reader.DropAlong(1, head);
  const uint32_t picked = PickLiteral(slot, reader.buffer);
  reader.DropAlong(slot, head);
  return picked;
}

// ---- Runs of plain literals ----
//
// With literals as 8 plain bits, a run of literals has its flags at bits 0, 9, 18, ... of the
// buffer: the first of those bits that is clear is the flag of the match that ends the run.
constexpr uint32_t kRawRun = 5;
constexpr uint64_t kRawRunFlags = 0x0000001008040201u;  // bits 0, 9, 18, 27 and 36

// Where the run of literals at the start of the held bits ends: 9 times its length, or 64 when
// the kRawRun literals there are all literals.
[[gnu::always_inline]] inline uint32_t RawRunEnd(uint64_t held) {
  return static_cast<uint32_t>(std::countr_zero(~held & kRawRunFlags));
}

// The length of a run that ends at `end`, below 64: `end` / 9.
[[gnu::always_inline]] inline uint32_t RawRunLength(uint32_t end) { return end * 57 >> 9; }
static_assert((9 * (kRawRun - 1)) * 57 >> 9 == kRawRun - 1);

#if MORVEX_SHUFFLE_COPY
// The literal bytes of a full run: literal i is the 8 bits from bit 9i + 1, within bytes i and
// i + 1 of the held bits. One shuffle puts each such pair in a 16-bit lane, one multiply keeping
// the high half shifts lane i right by i + 1, and another shuffle packs their low bytes.
struct RawRunMasks {
  alignas(16) uint8_t pairs[16];
  alignas(16) uint16_t shifts[8];
  alignas(16) uint8_t pack[16];
};
constexpr RawRunMasks MakeRawRunMasks() {
  RawRunMasks masks{};
  for (uint32_t i = 0; i < 16; ++i) masks.pairs[i] = masks.pack[i] = 0x80;
  for (uint32_t i = 0; i < kRawRun; ++i) {
    masks.pairs[2 * i] = static_cast<uint8_t>(i);
    masks.pairs[2 * i + 1] = static_cast<uint8_t>(i + 1);
    masks.shifts[i] = static_cast<uint16_t>(1u << (15 - i));  // (lane * 2^(15-i)) >> 16
    masks.pack[i] = static_cast<uint8_t>(2 * i);
  }
  return masks;
}
constexpr RawRunMasks kRawRunMasks = MakeRawRunMasks();
static_assert(9 * (kRawRun - 1) + 1 + 8 <= 8 * (kRawRun + 1));  // every literal within its pair

// The 8 bytes from `at`: the literal bytes of a full run, then zeros.
__attribute__((target("ssse3"))) inline void StoreRawRunByShuffle(uint8_t* at, uint64_t held) {
  const __m128i bits = _mm_cvtsi64_si128(static_cast<long long>(held));
  const __m128i pairs =
      _mm_shuffle_epi8(bits, _mm_load_si128(reinterpret_cast<const __m128i*>(kRawRunMasks.pairs)));
  const __m128i shifted =
      _mm_mulhi_epu16(pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(kRawRunMasks.shifts)));
  const __m128i bytes = _mm_shuffle_epi8(
      shifted, _mm_load_si128(reinterpret_cast<const __m128i*>(kRawRunMasks.pack)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at), bytes);
}
#endif

// Stores the kRawRun literal bytes of a full run in front of the held bits at `at` (the 8 bytes
// from it with the shuffle, the run's own bytes in plain code).
template <bool kShuffle>
[[gnu::always_inline]] inline void StoreRawRun(uint8_t* at, uint64_t held) {
#if MORVEX_SHUFFLE_COPY
  if constexpr (kShuffle) {
    StoreRawRunByShuffle(at, held);
    return;
  }
#endif
  for (uint32_t i = 0; i < kRawRun; ++i) {
    uint64_t byte = held >> (1 + 9 * i);
    KeepHere(byte);  // one store each: merged, they would cost more instructions
    at[i] = static_cast<uint8_t>(byte);
  }
}

// ---- Match copies ----
//
// With the built-in codes, which are complete, no step can fail, so nothing need stay unflushed
// and the window can be left out: matches read the output buffer itself. A source before the
// start of the output reads as zeros, as the window gives them before its first flush; after
// that flush every window position the distances reach holds this entry's own bytes, which the
// output holds at the same distance. Bytes past 65280 are dropped as the flushes drop them.

inline void Copy16(uint8_t* destination, const uint8_t* source) {
  std::memcpy(destination, source, 16);
}
inline void Copy8(uint8_t* destination, const uint8_t* source) {
  std::memcpy(destination, source, 8);
}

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

// The output of the direct loop, and the single bytes that checked steps store: those past
// kEntryBufferSize are dropped.
struct OutputWriter {
  uint8_t* output;
  uint32_t position = 0;  // bytes produced so far, those past kEntryBufferSize included
};

inline void PutLiteral(OutputWriter& writer, uint8_t byte) {
  if (writer.position < kEntryBufferSize) writer.output[writer.position] = byte;
  ++writer.position;
}

// Byte by byte, in increasing order, so that an overlapping source reads what it wrote; a source
// before the start of the output reads as zeros.
inline void CopyBytes(OutputWriter& writer, uint32_t distance, uint32_t length) {
  uint8_t* const output = writer.output;
  for (uint32_t end = writer.position + length; writer.position < end; ++writer.position) {
    const uint32_t at = writer.position;
    if (at < kEntryBufferSize) output[at] = at >= distance ? output[at - distance] : uint8_t{0};
  }
}

// A match whose distance is 1 to 15 in plain code: a run of one byte, 8 bytes at a time from 8
// to 15 bytes back, and below that byte by byte until the pattern repeats from 8 bytes back or
// more, then 8 bytes at a time from there. Writes 32 bytes or more.
inline void CopyShortPlain(uint8_t* destination, uint32_t distance, uint32_t length) {
  const uint8_t* source = destination - distance;
  if (distance == 1) {
    const uint64_t pattern = 0x0101010101010101u * *source;
    for (uint32_t at = 0; at < 32; at += 8) std::memcpy(destination + at, &pattern, 8);
    if (length > 32) std::memset(destination + 32, *source, length - 32);
  } else if (distance >= 8) {
    Copy8(destination, source);
    Copy8(destination + 8, source + 8);
    Copy8(destination + 16, source + 16);
    Copy8(destination + 24, source + 24);
    if (length > 32) CopyBlocksOn<8>(destination, source, 32, length);
  } else {
    const uint32_t period = distance * ((8 + distance - 1) / distance);
    const uint32_t head = period < length ? period : length;
    for (uint32_t i = 0; i < head; ++i) destination[i] = source[i];
    for (uint32_t at = head; at < length; at += 8) {
      Copy8(destination + at, destination + at - period);
    }
  }
}

#if MORVEX_SHUFFLE_COPY

// A match whose distance d is below 16 repeats the d bytes before it. Loaded once, they make its
// first 16 bytes with one shuffle, and every further 16 bytes come from the 16 before with
// another: no load reads a byte that the copy itself wrote, which would wait for the store to
// land. A match at 16 or more takes its first 16 bytes through the same load and shuffle, the
// shuffle then keeping them as they are, so that a match of 16 bytes or fewer, most matches, takes
// no branch on its distance.
struct ShuffleMasks {
  // first[d]: the 16 bytes that end at the write position, arranged as the first 16 bytes of a
  // match at distance d; first[0] keeps 16 bytes as they are. next16[d] and next32[d]: any 16
  // bytes of a match at distance d, arranged as the 16 bytes that come 16 or 32 bytes after them.
  alignas(16) uint8_t first[16][16];
  alignas(16) uint8_t next16[16][16];
  alignas(16) uint8_t next32[16][16];
};

constexpr ShuffleMasks MakeShuffleMasks() {
  ShuffleMasks masks{};
  for (uint32_t k = 0; k < 16; ++k) masks.first[0][k] = static_cast<uint8_t>(k);
  for (uint32_t d = 1; d < 16; ++d) {
    for (uint32_t k = 0; k < 16; ++k) {
      masks.first[d][k] = static_cast<uint8_t>(16 - d + k % d);
      masks.next16[d][k] = static_cast<uint8_t>((16 + k) % d);
      masks.next32[d][k] = static_cast<uint8_t>((32 + k) % d);
    }
  }
  return masks;
}
constexpr ShuffleMasks kShuffleMasks = MakeShuffleMasks();

// A match at any distance with at least 16 bytes and at least the distance of output before it.
// A match at a distance below 16 is written 32 bytes at a time; with `kStraightTail`, one longer
// than 32 bytes is written on to the longest match's end with no loop to leave at the right turn
// (long text: its long matches at short distances are mostly runs of one byte as long as a match
// goes).
template <bool kStraightTail>
__attribute__((target("ssse3"))) inline void CopyByShuffle(uint8_t* destination, uint32_t distance,
                                                           uint32_t length) {
  const bool near = distance < 16;
  const uint8_t* const source = destination - (near ? 16 : distance);
  __m128i low = _mm_shuffle_epi8(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)),
      _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleMasks.first[near ? distance : 0])));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), low);
  if (length <= 16) [[likely]] {
    return;
  }
  if (!near) {
    // Every 16-byte block reads only bytes written before it.
    CopyBlocksOn<16>(destination, destination - distance, 16, length);
    return;
  }
  const __m128i next32 =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleMasks.next32[distance]));
  __m128i high = _mm_shuffle_epi8(
      low, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleMasks.next16[distance])));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), high);
  if (length <= 32) return;
  if constexpr (kStraightTail) {
    static_assert(kLongestStepOutput <= 11 * 32 && 11 * 32 <= kLongestStepOutput + kCopyOverrun);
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
inline void CopyByShuffle(uint8_t*, uint32_t, uint32_t) {}  // no shuffle form to call it

#endif

// The one match-copy dispatch: copies a match of `length` bytes from `distance` back to `at`,
// in the output that starts at `output`, and gives the position after it. The copy may write up
// to kCopyOverrun bytes past the match's end, or, with `kStraightTail`, past the end of a longest
// match from `at`; the caller leaves room for that. `kShuffle` picks the form of the copies with
// 16 bytes of output before them: through the byte shuffle at every distance, or in plain code,
// with 16-byte blocks at distances of 16 or more.
template <bool kShuffle, bool kStraightTail>
[[gnu::always_inline]] inline uint8_t* CopyMatch(uint8_t* output, uint8_t* at, uint32_t distance,
                                                 uint32_t length, StepCounts& counts) {
  const uint32_t produced = static_cast<uint32_t>(at - output);
  if constexpr (kShuffle) {
    if (std::max(distance, 16u) <= produced) [[likely]] {
      CopyByShuffle<kStraightTail>(at, distance, length);
      if constexpr (kCountSteps) counts.shuffleCopies += distance < 16 ? 1 : 0;
      return at + length;
    }
  } else if (distance >= 16 && distance <= produced) [[likely]] {
    // Most matches take 16 bytes or fewer: one block, and a loop only past it. Every 16-byte
    // block reads only bytes written before it.
    const uint8_t* const source = at - distance;
    Copy16(at, source);
    if (length > 16) CopyBlocksOn<16>(at, source, 16, length);
    return at + length;
  } else if (distance < 16 && produced >= 16) {
    CopyShortPlain(at, distance, length);
    if constexpr (kCountSteps) ++counts.plainShortCopies;
    return at + length;
  }
  if (distance <= produced) {
    CopyShortPlain(at, distance, length);
  } else {
    OutputWriter writer{output, produced};
    CopyBytes(writer, distance, length);  // reaches before the output
  }
  return at + length;
}

// ---- Steps ----

// The fast steps of the short-text and binary form (literals as 8 plain bits, 6 distance low
// bits), straight into the output while no step can reach the end of the entry (with room for the
// copy overrun and a run of literals) or the end of the input. Works on local copies of the
// reader and the position, which the output's byte stores could otherwise alias. A pass takes the
// run of literals in front, up to kRawRun of them, with no branch on their flags, which the
// processor could not foresee, and then the match that ended the run, if one did, its head
// through the match-head table.
template <bool kShuffle>
[[gnu::always_inline]] inline void RawSteps(BitReader& reader, OutputWriter& writer,
                                            int32_t& remaining, const FastTables& tables,
                                            StepCounts& counts) {
  constexpr uint32_t kLowBits = 6;
  uint8_t* const output = writer.output;
  const uint32_t* const lengthTable = tables.length;
  const uint32_t* const pairTable = tables.pair;
  constexpr uint32_t kLengthMask = (1u << kFastRawLengthBits) - 1;
  // The refilled buffer holds a full run, or a shorter one and its match head: the flag, the low
  // bits and the match-head index. A match head that the table leaves out refills after it.
  static_assert(9 * kRawRun <= kRefillBits &&
                9 * (kRawRun - 1) + 1 + kLowBits + kRawPairBits <= kRefillBits &&
                kLongestStepBits <= kRefillBits);
  // A pass writes the 8 bytes of a full run's store, or a shorter run and its match with the
  // copy's overrun.
  static_assert(8 <= kOutputMargin &&
                kRawRun - 1 + kLongestStepOutput + kCopyOverrun <= kOutputMargin);
  BitReader bits = reader;
  // A pass refills twice: before its literals, and after a match head that the table leaves out.
  const uint8_t* const nextLimit = bits.input + (kEntryBufferSize - InputReach(2));
  const uint32_t start = writer.position;
  uint8_t* at = output + start;
  uint8_t* const atLimit = remaining > kOutputMargin ? at + (remaining - kOutputMargin) : at;
  [[maybe_unused]] uint64_t steps = 0;

  while (at < atLimit && bits.next <= nextLimit) {
    bits.Refill();
    // Every byte of a full run is stored, and the run's length moves the position: the bytes
    // past it are written over by the match that follows or by the next pass.
    const uint64_t held = bits.buffer;
    StoreRawRun<kShuffle>(at, held);
    const uint32_t end = RawRunEnd(held);
    if (end == 64) {
      at += kRawRun;
      bits.Drop(9 * kRawRun);
      if constexpr (kCountSteps) steps += kRawRun;
      continue;  // the run may go on
    }
    // Both shifts by the run's end start from bits shifted before that end is known.
    const uint32_t pairEntry =
        pairTable[static_cast<uint32_t>(ShiftRightByCount(held >> (1 + kLowBits), end)) &
                  (kRawPairSlots - 1)];
    const uint32_t run = RawRunLength(end);
    at += run;
    if constexpr (kCountSteps) steps += run + 1;
    // The slot gives the distance code, and the length unless it says the pair is elsewhere.
    const uint32_t distance =
        (static_cast<uint32_t>(ShiftRightByCount(held >> 1, end)) & kMaskTable[kLowBits]) +
        (pairEntry >> 16);
    bits.Drop(end + (pairEntry & 0xFF));
    uint32_t length;
    if ((pairEntry & kPairElsewhere) == 0) [[likely]] {
      length = (pairEntry >> 8) & 0xFF;  // bit 15 is clear
    } else {
      if (bits.Held() < kMaxCodeLength + 8) bits.Refill();
      length = LengthAfterHead(bits, pairEntry, lengthTable, kLengthMask);
    }
    at = CopyMatch<kShuffle, false>(output, at, distance, length, counts);
  }
  reader = bits;
  writer.position = static_cast<uint32_t>(at - output);
  remaining -= static_cast<int32_t>(writer.position - start);
  if constexpr (kCountSteps) {
    counts.fast += steps;
    counts.paired += steps;
  }
}

// The fast steps of the long-text form (coded literals, 7 distance low bits), with the
// match-head table: a match head whose distance and length codes are both in it takes one lookup
// instead of two that wait on each other. Every step leaves the bits that the next step's first
// lookups read (flag, low bits and the match-head index) in the buffer, so that those lookups
// need not wait for the refill's load, which goes alongside them: a run of literals stops while
// it can still leave them, and a match head that the table leaves out refills after it. The loop
// is held to few instructions a step: it is bound by how many it can issue as much as by the
// lookups that wait on each other.
template <bool kShuffle>
[[gnu::always_inline]] inline void PairedSteps(BitReader& reader, OutputWriter& writer,
                                               int32_t& remaining, const FastTables& tables,
                                               StepCounts& counts) {
  constexpr uint32_t kLowBits = 7;
  uint8_t* const output = writer.output;
  const uint32_t* const literalTable = tables.literal;
  const uint32_t* const lengthTable = tables.length;
  const uint32_t* const pairTable = tables.pair;
  constexpr uint32_t kLengthMask = (1u << kFastLengthBits) - 1;
  BitReader bits = reader;
  // A pass refills up to three times: its first step, a match after a run of literals, a match
  // head that the table leaves out.
  const uint8_t* const nextLimit = bits.input + (kEntryBufferSize - InputReach(3));
  const uint32_t start = writer.position;
  uint8_t* at = output + start;
  uint8_t* const atLimit = remaining > kOutputMargin ? at + (remaining - kOutputMargin) : at;
  [[maybe_unused]] uint64_t steps = 0;
  constexpr uint32_t kHeadLook = 1 + kLowBits + kPairBits;
  // A literal of a run is taken while the buffer holds it with the next step's first lookups
  // (the first one of a pass always: the refill leaves enough), four at most.
  constexpr uint32_t kRunLeast = 1 + kLongestLiteralCode + kHeadLook;
  constexpr uint32_t kRunLongest = 4;
  static_assert(kRunLeast <= kRefillBits && kRunLongest <= kLiteralRun);
  static_assert(1 + kLowBits == 8);  // the shift of BitReader::DropAlong

  uint64_t head = bits.buffer >> (1 + kLowBits);
  const auto literalSlot = [&]() { return LiteralSlot(bits, literalTable); };
  const auto takeLiteral = [&](uint32_t slot) { return TakeLiteral(bits, slot, head); };

  // Every step leaves those bits: only the first may find fewer.
  if (bits.Held() < kHeadLook && bits.next <= nextLimit) {
    bits.Refill();
    head = bits.buffer >> (1 + kLowBits);
  }
  while (at < atLimit && bits.next <= nextLimit) {
    // Both lookups before the flag is tested: the one the flag asks for is under way even when
    // the guess at the flag was wrong. The refill for this step goes alongside them, and the
    // flag is tested on the bits held before it.
    uint32_t pairEntry = pairTable[static_cast<uint32_t>(head) & (kPairSlots - 1)];
    uint32_t literalEntry = literalSlot();
    KeepHere(pairEntry);
    KeepHere(literalEntry);
    const uint64_t held = bits.buffer;
    bits.Refill();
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
        if ((bits.buffer & 1) == 0) {
          toMatch = true;
          break;
        }
        if (bits.Held() < kRunLeast || taken >= kRunLongest) break;
        *at++ = static_cast<uint8_t>(takeLiteral(literalEntry) >> 16);
        ++taken;
      }
      if constexpr (kCountSteps) steps += taken;
      if (!toMatch) continue;
      bits.Refill();  // alongside the lookups, as above
    }
    if constexpr (kCountSteps) ++steps;
    // The slot gives the distance code, and the length unless it says the pair is elsewhere.
    const uint32_t distance =
        (static_cast<uint32_t>(bits.buffer >> 1) & kMaskTable[kLowBits]) + (pairEntry >> 16);
    uint32_t length;
    bits.DropAlong(pairEntry, head);
    if ((pairEntry & kPairElsewhere) == 0) [[likely]] {
      // Bit 15 is clear here: the length is a byte that the processor can take whole.
      length = (pairEntry >> 8) & 0xFF;
    } else {
      length = LengthAfterHead(bits, pairEntry, lengthTable, kLengthMask);
      bits.Refill();
      head = bits.buffer >> (1 + kLowBits);
    }
    at = CopyMatch<kShuffle, true>(output, at, distance, length, counts);
  }
  reader = bits;
  writer.position = static_cast<uint32_t>(at - output);
  remaining -= static_cast<int32_t>(writer.position - start);
  if constexpr (kCountSteps) {
    counts.fast += steps;
    counts.paired += steps;
  }
}

// Runs single steps near the end of the entry while the input is still far from its end: the
// bits come as in the fast loops, 8 bytes at a time, and a copy goes as there where its overrun
// stays inside the entry (later steps write over it), byte by byte where it does not. A step that
// may be the entry's last is left to the checked step, which notes how far it looks: a literal
// when one byte is left, a match that reaches the end (its bits are then put back).
template <bool kCodedLiterals, bool kShuffle>
inline void TailSteps(BitReader& reader, OutputWriter& writer, int32_t& remaining,
                      const FastTables& tables, StepCounts& counts) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  constexpr uint32_t kLengthMask = (1u << FastLengthBits(kCodedLiterals)) - 1;
  constexpr uint32_t kDistanceMask = (1u << kFastDistanceBits) - 1;
  uint8_t* const output = writer.output;
  BitReader bits = reader;
  const uint8_t* const nextLimit = bits.input + (kEntryBufferSize - InputReach(1));
  uint32_t position = writer.position;
  int32_t left = remaining;
  [[maybe_unused]] uint64_t steps = 0;

  while (left > 1 && bits.next <= nextLimit) {
    bits.Refill();
    if ((bits.buffer & 1) != 0) {
      uint32_t literal;
      if constexpr (kCodedLiterals) {
        uint64_t head = 0;  // not read
        literal = TakeLiteral(bits, LiteralSlot(bits, tables.literal), head) >> 16;
      } else {
        literal = static_cast<uint32_t>(bits.buffer >> 1);
        bits.Drop(9);
      }
      output[position++] = static_cast<uint8_t>(literal);
      --left;
      if constexpr (kCountSteps) ++steps;
      continue;
    }
    const BitReader held = bits;
    bits.Drop(1);
    const uint32_t low = static_cast<uint32_t>(bits.buffer) & kMaskTable[kLowBits];
    bits.Drop(kLowBits);
    const uint32_t distanceEntry =
        tables.distance[static_cast<uint32_t>(bits.buffer) & kDistanceMask];
    bits.Drop(distanceEntry);
    const uint32_t distance = low + (distanceEntry >> 16);
    const uint32_t lengthEntry = Lookup(bits, tables.length, kLengthMask);
    uint32_t length = lengthEntry >> 16;
    if ((lengthEntry & kFastExtra) != 0) {
      length += static_cast<uint32_t>(bits.buffer) & 0xFF;
      bits.Drop(8);
    }
    if (static_cast<int32_t>(length) >= left) {
      bits = held;
      break;
    }
    if constexpr (kCountSteps) ++steps;
    if (left - static_cast<int32_t>(length) < static_cast<int32_t>(kCopyOverrun)) {
      writer.position = position;
      CopyBytes(writer, distance, length);
    } else {
      CopyMatch<kShuffle, false>(output, output + position, distance, length, counts);
    }
    position += length;
    left -= static_cast<int32_t>(length);
  }
  reader = bits;
  writer.position = position;
  remaining = left;
  if constexpr (kCountSteps) counts.tail += steps;
}

// One literal or match, every request checked and noted.
template <bool kCodedLiterals>
inline void CheckedStep(BitReader& reader, OutputWriter& writer, int32_t& remaining,
                        const FastTables& tables) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  if (reader.TakeChecked(1) != 0) {
    --remaining;
    uint32_t literal;
    if constexpr (kCodedLiterals) {
      reader.FetchChecked<false>(kMaxCodeLength);
      const uint64_t held = reader.buffer;
      literal =
          PickLiteral(CheckedLookup(reader, tables.literal, (1u << kFastLiteralBits) - 1), held) >>
          16;
    } else {
      literal = reader.TakeChecked(8);
    }
    PutLiteral(writer, static_cast<uint8_t>(literal));
    return;
  }
  const uint32_t low = reader.TakeChecked(kLowBits);
  const uint32_t distance =
      low + (CheckedLookup(reader, tables.distance, (1u << kFastDistanceBits) - 1) >> 16);
  const uint32_t lengthEntry =
      CheckedLookup(reader, tables.length, (1u << FastLengthBits(kCodedLiterals)) - 1);
  uint32_t length = lengthEntry >> 16;
  if ((lengthEntry & kFastExtra) != 0) length += reader.TakeChecked(8);
  remaining -= static_cast<int32_t>(length);  // a last match may run past the end
  CopyBytes(writer, distance, length);
}

template <bool kCodedLiterals, bool kShuffle>
[[gnu::always_inline]] inline DecodeResult DirectLoop(ExplodeState& state, const uint8_t* input,
                                                      uint8_t* output, int32_t unpackedSize,
                                                      const FastTables& tables) {
  // Complete codes have no invalid code: every step succeeds.
  BitReader reader{input, input};
  OutputWriter writer{output};
  int32_t remaining = unpackedSize;
  while (remaining > 0) {
    if constexpr (kCodedLiterals) {
      PairedSteps<kShuffle>(reader, writer, remaining, tables, state.steps);
    } else {
      RawSteps<kShuffle>(reader, writer, remaining, tables, state.steps);
    }
    if (remaining <= 0) break;
    TailSteps<kCodedLiterals, kShuffle>(reader, writer, remaining, tables, state.steps);
    if constexpr (kCountSteps) ++state.steps.checked;
    CheckedStep<kCodedLiterals>(reader, writer, remaining, tables);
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
[[gnu::noinline]] DecodeResult DirectLoopPlain(ExplodeState& state, const uint8_t* input,
                                               uint8_t* output, int32_t unpackedSize,
                                               const FastTables& tables) {
  return DirectLoop<kCodedLiterals, false>(state, input, output, unpackedSize, tables);
}

#if MORVEX_SHUFFLE_COPY
template <bool kCodedLiterals>
[[gnu::noinline]] __attribute__((target("ssse3"))) DecodeResult DirectLoopShuffle(
    ExplodeState& state, const uint8_t* input, uint8_t* output, int32_t unpackedSize,
    const FastTables& tables) {
  return DirectLoop<kCodedLiterals, true>(state, input, output, unpackedSize, tables);
}
#endif

}  // namespace

bool ShuffleCopyAvailable() {
#if MORVEX_SHUFFLE_COPY
  return ProcessorHasByteShuffle();
#else
  return false;
#endif
}

DecodeResult ExplodeBuiltIn(ExplodeState& state, const uint8_t* input, uint8_t* output,
                            uint32_t unpackedSize, const FastTables& tables, bool codedLiterals) {
  // The processor's features are read afresh for every entry: a few loads, no state of our own.
  return ExplodeBuiltIn(state, input, output, unpackedSize, tables, codedLiterals,
                        ShuffleCopyAvailable() ? CopyForm::Shuffle : CopyForm::Plain);
}

DecodeResult ExplodeBuiltIn(ExplodeState& state, const uint8_t* input, uint8_t* output,
                            uint32_t unpackedSize, const FastTables& tables, bool codedLiterals,
                            CopyForm form) {
  const int32_t size = static_cast<int32_t>(unpackedSize);
#if MORVEX_SHUFFLE_COPY
  if (form == CopyForm::Shuffle) {
    return codedLiterals ? DirectLoopShuffle<true>(state, input, output, size, tables)
                         : DirectLoopShuffle<false>(state, input, output, size, tables);
  }
#else
  (void)form;
#endif
  return codedLiterals ? DirectLoopPlain<true>(state, input, output, size, tables)
                       : DirectLoopPlain<false>(state, input, output, size, tables);
}

}  // namespace morvex
