// decode_table.cc: the table builder. It hands out the canonical codes shortest first and opens a
// sub-table whenever a code is longer than the tables above it resolve, as the plain walk of
// reference_decode_table.cc does code by code, but fills a table's slots in bulk.
#include "explode/decode_table.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace morvex {

namespace {

constexpr uint32_t kRunBlock = 16;  // symbols listed at a time

// ---- The builder ----
//
// The codes are walked table by table rather than code by code. A table's own codes (those that
// end in it) come first, shortest first: the codes of one length take one slot each in a period
// of 2^(length - resolved) slots at the table's start, and the period is doubled with a block
// copy before the next length, which repeats every code over the bits beyond its end. The slots
// left when the table is full belong to longer codes: in code order, each gets a sub-table, filled
// the same way before the next slot's. That is the order in which the code-by-code walk opens
// them, so the chain and every slot come out the same.

constexpr std::array<uint8_t, 256> MakeReversedBytes() {
  std::array<uint8_t, 256> reversed{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    for (uint32_t bit = 0; bit < 8; ++bit) {
      reversed[byte] = static_cast<uint8_t>(reversed[byte] | ((byte >> bit) & 1) << (7 - bit));
    }
  }
  return reversed;
}
constexpr std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

// The `bits` low bits of `code` in reverse order: the slot of the code-th code of a period of
// 2^bits slots, its first stream bit in bit 0 of the index.
inline uint32_t Reversed(uint32_t code, uint32_t bits) {
  if (bits <= 8) return uint32_t{kReversedBytes[code]} >> (8 - bits);
  return (uint32_t{kReversedBytes[code & 0xFF]} << 8 | kReversedBytes[code >> 8]) >> (16 - bits);
}

// Repeats the first 2^periodBits slots of `table` once after themselves.
inline void DoublePeriod(DecodeEntry* table, uint32_t periodBits) {
  if (periodBits == 0) {
    table[1] = table[0];
  } else {
    std::memcpy(table + (std::size_t{1} << periodBits), table,
                (std::size_t{1} << periodBits) * sizeof(DecodeEntry));
  }
}

// Whether an entry is laid out as two 8-byte words, op and bits in the low bytes of the first and
// the value in the low bytes of the second, so that it can be stored as two words rather than
// one field at a time. The padding and the rest of the union come out zero either way.
constexpr bool kTwoWordEntries = std::endian::native == std::endian::little &&
                                 sizeof(DecodeEntry) == 16 && offsetof(DecodeEntry, bits) == 1 &&
                                 offsetof(DecodeEntry, value) == 8;

inline void StoreEntry(DecodeEntry& slot, uint8_t op, uint8_t bits, uint16_t value) {
  if constexpr (kTwoWordEntries) {
    const uint64_t words[2] = {op | uint64_t{bits} << 8, value};
    std::memcpy(&slot, words, sizeof words);
  } else {
    slot.op = op;
    slot.bits = bits;
    slot.subtable = nullptr;
    slot.value = value;
  }
}

// The symbols with a code, by length and then by number: the count[n] symbols of length n are
// symbols[n][0] on.
struct SymbolLists {
  const uint16_t (*symbols)[kMaxSymbolCount + kRunBlock];
  const uint32_t* count;
};

// The next symbols of the current length: `left` of them from `next` on.
struct SymbolCursor {
  const uint16_t* next;
  uint32_t left;
};

// What the codes of one table set turn into.
struct EntryValues {
  uint32_t simpleCount;
  const uint16_t* baseValues;
  const uint16_t* extraBits;
};

// Stores the next `taking` codes of length `bits` below the table's prefix, in the period of
// 2^bits slots whose first `used` are taken: the symbols of the current length while there are
// any, then codes that no symbol owns.
inline void PlaceCodes(DecodeEntry* table, uint32_t used, uint32_t bits, uint32_t taking,
                       const EntryValues& values, SymbolCursor& cursor) {
  const uint8_t length = static_cast<uint8_t>(bits);
  const uint32_t owned = cursor.left < taking ? cursor.left : taking;
  const uint16_t* const symbols = cursor.next;
  cursor.next += owned;
  cursor.left -= owned;
  const uint32_t simpleCount = values.simpleCount;
  if (owned > 0 && symbols[owned - 1] < simpleCount) {  // by number: all literals
    for (uint32_t k = 0; k < owned; ++k) {
      StoreEntry(table[Reversed(used + k, bits)], kLiteralOp, length, symbols[k]);
    }
  } else if (owned > 0 && symbols[0] >= simpleCount) {  // none of them
    const uint16_t* const baseValues = values.baseValues - simpleCount;
    const uint16_t* const extraBits = values.extraBits - simpleCount;
    for (uint32_t k = 0; k < owned; ++k) {
      StoreEntry(table[Reversed(used + k, bits)], static_cast<uint8_t>(extraBits[symbols[k]]),
                 length, baseValues[symbols[k]]);
    }
  } else {
    for (uint32_t k = 0; k < owned; ++k) {
      const uint32_t symbol = symbols[k];
      if (symbol < simpleCount) {
        StoreEntry(table[Reversed(used + k, bits)], kLiteralOp, length,
                   static_cast<uint16_t>(symbol));
      } else {
        StoreEntry(table[Reversed(used + k, bits)],
                   static_cast<uint8_t>(values.extraBits[symbol - simpleCount]), length,
                   values.baseValues[symbol - simpleCount]);
      }
    }
  }
  for (uint32_t k = owned; k < taking; ++k) {
    StoreEntry(table[Reversed(used + k, bits)], kInvalidOp, length, 0);
  }
}

// Writes the kRunBlock symbol numbers from `symbol` on to `list`: where 16-bit numbers lie low
// byte first, four at a time as 8-byte words.
inline void ListBlock(uint16_t* list, uint32_t symbol) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLanes = 0x0001000100010001;  // one in each 16-bit lane
    uint64_t words[kRunBlock / 4];
    words[0] = symbol * kLanes + 0x0003000200010000;  // symbol + 3, + 2, + 1, + 0
    for (uint32_t j = 1; j < kRunBlock / 4; ++j) words[j] = words[j - 1] + 4 * kLanes;
    std::memcpy(list, words, sizeof words);
  } else {
    for (uint32_t k = 0; k < kRunBlock; ++k) list[k] = static_cast<uint16_t>(symbol + k);
  }
}

// The width of a sub-table opened for the next code, of `length` bits, below `resolved` bits:
// as wide as the codes under its prefix need, `lookupBits` at most. `left` holds the codes of
// each length not yet placed.
uint32_t SubTableWidth(const uint32_t* left, uint32_t length, uint32_t resolved,
                       uint32_t lookupBits, uint32_t longest) {
  const uint32_t widest = lookupBits < longest - resolved ? lookupBits : longest - resolved;
  uint32_t bits = length - resolved;
  if (bits >= widest) return widest;
  // Widen the table while the codes of the next lengths are too few to fill its slots.
  uint32_t slots = 1u << bits;
  if (slots > left[length]) {
    slots -= left[length];
    while (++bits < widest) {
      slots <<= 1;
      if (slots <= left[resolved + bits]) break;
      slots -= left[resolved + bits];
    }
  }
  return bits;
}

// Allocates the tables and places every code, shortest first. `left` holds the codes of each
// length, the unowned ones at the longest length included, and a 0 after the longest. Returns
// the root, or null when the heap refused a block (the blocks allocated are then released).
DecodeTable FillTables(Host& host, uint32_t* left, uint32_t shortest, uint32_t longest,
                       uint32_t lookupBits, const SymbolLists& lists, const EntryValues& values) {
  // The tables open above the current one. Each holds links, so it is lookupBits wide; `used`
  // is the code, in code order, of its slot that links to the table below.
  struct Parent {
    DecodeEntry* table;
    uint32_t used;
  };
  Parent parents[kMaxCodeLengthPlusOne];
  uint32_t level = 0;

  DecodeEntry* root = AllocateTable(host, lookupBits);
  if (root == nullptr) return nullptr;
  DecodeEntry* last = root;  // the table allocated last, whose chain entry gets the next one

  uint32_t length = shortest;  // of the next code to place
  SymbolCursor cursor{lists.symbols[length], lists.count[length]};
  DecodeEntry* table = root;
  uint32_t width = lookupBits;
  uint32_t resolved = 0;  // code bits that the tables above this one resolve
  // Codes placed in this table so far, counted in code order, in a period of 2^periodBits slots.
  // A longer code's bits after those of a shorter one are zeros, so doubling the period doubles
  // the count.
  uint32_t periodBits = length < width ? length : width;
  uint32_t used = 0;
  for (;;) {
    // The codes that end in this table.
    bool full = false;
    while (length <= resolved + width) {
      const uint32_t bits = length - resolved;
      for (; periodBits < bits; ++periodBits) {
        DoublePeriod(table, periodBits);
        used *= 2;
      }
      const uint32_t room = (1u << bits) - used;
      const uint32_t taking = left[length] < room ? left[length] : room;
      PlaceCodes(table, used, bits, taking, values, cursor);
      used += taking;
      left[length] -= taking;
      if (left[length] == 0) {
        do {
          ++length;
        } while (left[length] == 0 && length <= longest);
        if (length <= longest) cursor = {lists.symbols[length], lists.count[length]};
      }
      if (used == 1u << bits) {  // the last code under this table's prefix is placed
        full = true;
        break;
      }
    }
    for (; periodBits < width; ++periodBits) {
      DoublePeriod(table, periodBits);
      used *= 2;
    }

    if (full) {
      // Back up to the nearest table above with slots left; they are all links.
      do {
        if (level == 0) return root;
        --level;
        table = parents[level].table;
        used = parents[level].used + 1;
        width = lookupBits;
        resolved -= lookupBits;
      } while (used == 1u << lookupBits);
    }

    // A sub-table below slot `used` of this table, for the codes longer than it resolves.
    const uint32_t below = resolved + width;
    const uint32_t bits = SubTableWidth(left, length, below, lookupBits, longest);
    DecodeEntry* opened = AllocateTable(host, bits);
    if (opened == nullptr) {
      FreeDecodeTable(host, root);
      return nullptr;
    }
    (last - 1)->subtable = opened;
    last = opened;
    DecodeEntry& link = table[Reversed(used, width)];
    link.op = static_cast<uint8_t>(kLiteralOp + bits);
    link.bits = static_cast<uint8_t>(width);
    link.subtable = opened;
    parents[level++] = {table, used};
    table = opened;
    width = bits;
    resolved = below;
    periodBits = length - resolved < width ? length - resolved : width;
    used = 0;
  }
}

}  // namespace

DecodeEntry* AllocateTable(Host& host, uint32_t bits) {
  void* block = AllocateBlock(host, ((std::size_t{1} << bits) + 1) * sizeof(DecodeEntry));
  if (block == nullptr) return nullptr;
  DecodeEntry* chain = static_cast<DecodeEntry*>(block);
  chain->op = 0;
  chain->bits = 0;
  chain->subtable = nullptr;
  return chain + 1;
}

bool ShapeOfCode(const uint32_t* count, uint32_t wantedWidth, CodeShape& shape) {
  uint32_t shortest = 1;
  while (count[shortest] == 0) ++shortest;
  uint32_t longest = kMaxCodeLengthPlusOne - 1;
  while (count[longest] == 0) --longest;
  uint32_t width = wantedWidth;
  if (width < shortest) width = shortest;
  if (width > longest) width = longest;
  shape.shortest = shortest;
  shape.longest = longest;
  shape.width = width;

  // Codes of each length left over after the shorter ones; negative means over-subscribed.
  int32_t spare = int32_t{1} << shortest;
  for (uint32_t n = shortest; n < longest; ++n) {
    spare -= static_cast<int32_t>(count[n]);
    if (spare < 0) return false;
    spare *= 2;
  }
  spare -= static_cast<int32_t>(count[longest]);
  if (spare < 0) return false;
  shape.unowned = static_cast<uint32_t>(spare);
  return true;
}

BuildResult BuildDecodeTable(Host& host, const uint8_t* lengths, uint32_t symbolCount,
                             uint32_t simpleCount, const uint16_t* baseValues,
                             const uint16_t* extraBits, DecodeTable& table, uint32_t& lookupBits) {
  if (symbolCount == 0) {  // outside the contract; taken as no code, as the plain walk does
    table = nullptr;
    lookupBits = 0;
    return BuildResult::Complete;
  }
  // Lengths come in runs of equal values. The runs are found first, without a branch per
  // symbol, and the symbols are counted and listed by length run by run: a counter or a
  // position per length, moved on for every symbol, would make each step wait on the store of
  // the step before.
  uint16_t runStart[kMaxSymbolCount + 1];
  uint32_t runCount = 0;
  runStart[0] = 0;
  for (uint32_t symbol = 1; symbol < symbolCount; ++symbol) {
    runStart[runCount + 1] = static_cast<uint16_t>(symbol);  // kept if a new run starts here
    runCount += lengths[symbol] != lengths[symbol - 1];
  }
  ++runCount;
  runStart[runCount] = static_cast<uint16_t>(symbolCount);
  // The symbols of each length go to a stretch of their own, as long as all symbols with room
  // for a block's overrun after them: a run is written as blocks of kRunBlock consecutive
  // numbers, the last one reaching past the run into slots that later runs of the length, or
  // nothing, take. Where each stretch has got to gives the count of its length.
  uint16_t symbols[kMaxCodeLengthPlusOne][kMaxSymbolCount + kRunBlock];
  uint32_t count[kMaxCodeLengthPlusOne] = {};
  for (uint32_t run = 0; run < runCount; ++run) {
    const uint32_t start = runStart[run];
    const uint32_t runLength = runStart[run + 1] - start;
    const uint32_t length = lengths[start];
    uint16_t* const list = symbols[length] + count[length];
    count[length] += runLength;
    for (uint32_t block = 0; block < runLength; block += kRunBlock) {
      ListBlock(list + block, start + block);
    }
  }
  if (count[0] == symbolCount) {
    table = nullptr;
    lookupBits = 0;
    return BuildResult::Complete;
  }

  CodeShape shape;
  const bool fits = ShapeOfCode(count, lookupBits, shape);
  lookupBits = shape.width;
  if (!fits) return BuildResult::OverSubscribed;
  const uint32_t shortest = shape.shortest;
  const uint32_t longest = shape.longest;
  const uint32_t width = shape.width;
  const uint32_t unowned = shape.unowned;

  uint32_t left[kMaxCodeLengthPlusOne + 1];
  for (uint32_t n = 0; n < kMaxCodeLengthPlusOne; ++n) left[n] = count[n];
  left[0] = 0;
  left[kMaxCodeLengthPlusOne] = 0;
  left[longest] += unowned;  // the codes no symbol owns come last, at the longest length
  const SymbolLists lists{symbols, count};
  const DecodeTable root =
      FillTables(host, left, shortest, longest, width, lists, {simpleCount, baseValues, extraBits});
  if (root == nullptr) return BuildResult::NoMemory;
  table = root;
  return unowned > 0 && longest != 1 ? BuildResult::Incomplete : BuildResult::Complete;
}

void FreeDecodeTable(Host& host, DecodeTable table) {
  while (table != nullptr) {
    DecodeEntry* chain = table - 1;
    table = chain->subtable;
    ReleaseBlock(host, chain);
  }
}

}  // namespace morvex
