// decode_table.cc: the table builder, and the plain code-by-code walk it is tested against.
// Both hand out the canonical codes shortest first and open a sub-table whenever a code is longer
// than the tables above it resolve; the builder fills a table's slots in bulk.
#include "explode/decode_table.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace morvex {

namespace {

constexpr uint32_t kMaxCodeLengthPlusOne = 17;  // lengths 0 to 16
constexpr uint32_t kRunBlock = 16;              // symbols listed at a time

// The end of the run of equal lengths that starts at `symbol` (for the plain walk).
inline uint32_t RunEnd(const uint8_t* lengths, uint32_t symbol, uint32_t symbolCount) {
  uint32_t end = symbol + 1;
  while (end < symbolCount && lengths[end] == lengths[symbol]) ++end;
  return end;
}

// Allocates a table of 2^bits entries behind its chain entry; returns its first entry, or
// null when the heap refused.
DecodeEntry* AllocateTable(Host& platform, uint32_t bits) {
  void* block = AllocateBlock(platform, ((std::size_t{1} << bits) + 1) * sizeof(DecodeEntry));
  if (block == nullptr) return nullptr;
  DecodeEntry* chain = static_cast<DecodeEntry*>(block);
  chain->op = 0;
  chain->bits = 0;
  chain->subtable = nullptr;
  return chain + 1;
}

// The shape of a code, from the number of codes of each length: its shortest and longest
// lengths, the root width used, and the codes of the longest length that no symbol owns.
struct CodeShape {
  uint32_t shortest = 0;
  uint32_t longest = 0;
  uint32_t width = 0;
  uint32_t unowned = 0;
};

// Fills `shape` for a code with at least one length; `wantedWidth` is kept within the shortest
// and longest lengths. Returns false when the lengths are over-subscribed (`shape.width` is
// still set).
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
DecodeTable FillTables(Host& platform, uint32_t* left, uint32_t shortest, uint32_t longest,
                       uint32_t lookupBits, const SymbolLists& lists, const EntryValues& values) {
  // The tables open above the current one. Each holds links, so it is lookupBits wide; `used`
  // is the code, in code order, of its slot that links to the table below.
  struct Parent {
    DecodeEntry* table;
    uint32_t used;
  };
  Parent parents[kMaxCodeLengthPlusOne];
  uint32_t level = 0;

  DecodeEntry* root = AllocateTable(platform, lookupBits);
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
    DecodeEntry* opened = AllocateTable(platform, bits);
    if (opened == nullptr) {
      FreeDecodeTable(platform, root);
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

int BuildDecodeTable(Host& platform, const uint8_t* lengths, uint32_t symbolCount,
                     uint32_t simpleCount, const uint16_t* baseValues, const uint16_t* extraBits,
                     DecodeTable& table, uint32_t& lookupBits) {
  if (symbolCount == 0) {  // outside the contract; taken as no code, as the plain walk does
    table = nullptr;
    lookupBits = 0;
    return 0;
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
    return 0;
  }

  CodeShape shape;
  const bool fits = ShapeOfCode(count, lookupBits, shape);
  lookupBits = shape.width;
  if (!fits) return 2;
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
  const DecodeTable root = FillTables(platform, left, shortest, longest, width, lists,
                                      {simpleCount, baseValues, extraBits});
  if (root == nullptr) return 3;
  table = root;
  return unowned > 0 && longest != 1 ? 1 : 0;
}

// ---- The plain walk ----

int PlainBuildDecodeTable(Host& platform, const uint8_t* lengths, uint32_t symbolCount,
                          uint32_t simpleCount, const uint16_t* baseValues,
                          const uint16_t* extraBits, DecodeTable& table, uint32_t& lookupBits) {
  // Lengths come in runs of equal values; counting run by run keeps the loop from waiting on
  // its own last store.
  uint32_t count[kMaxCodeLengthPlusOne] = {};
  for (uint32_t symbol = 0; symbol < symbolCount;) {
    const uint32_t end = RunEnd(lengths, symbol, symbolCount);
    count[lengths[symbol]] += end - symbol;
    symbol = end;
  }
  if (count[0] == symbolCount) {
    table = nullptr;
    lookupBits = 0;
    return 0;
  }

  CodeShape shape;
  const bool fits = ShapeOfCode(count, lookupBits, shape);
  lookupBits = shape.width;
  if (!fits) return 2;
  const uint32_t shortest = shape.shortest;
  const uint32_t longest = shape.longest;
  const uint32_t width = shape.width;
  const uint32_t unowned = shape.unowned;
  count[longest] += unowned;  // the codes no symbol owns come last, at the longest length

  // Symbols with a code, by length and then by number.
  uint16_t order[kMaxSymbolCount];
  const uint32_t ownedCount = symbolCount - count[0];
  {
    uint32_t start[kMaxCodeLengthPlusOne] = {};
    uint32_t sum = 0;
    for (uint32_t n = 1; n < kMaxCodeLengthPlusOne; ++n) {
      start[n] = sum;
      sum += n == longest ? count[n] - unowned : count[n];
    }
    for (uint32_t symbol = 0; symbol < symbolCount;) {
      const uint32_t end = RunEnd(lengths, symbol, symbolCount);
      const uint32_t length = lengths[symbol];
      if (length != 0) {
        uint32_t position = start[length];
        for (uint32_t member = symbol; member < end; ++member) {
          order[position++] = static_cast<uint16_t>(member);
        }
        start[length] = position;
      }
      symbol = end;
    }
  }

  // One open table per level: its first entry, its size and the code bits all its codes share.
  DecodeEntry* levelTable[kMaxCodeLengthPlusOne] = {};
  uint32_t levelSize[kMaxCodeLengthPlusOne] = {};
  uint32_t levelPrefix[kMaxCodeLengthPlusOne] = {};
  int level = -1;
  int32_t resolved = -static_cast<int32_t>(width);  // code bits resolved above the current table
  DecodeEntry* lastTable = nullptr;
  DecodeTable root = nullptr;
  uint32_t code = 0;  // bit-reversed: its first stream bit in bit 0
  uint32_t placed = 0;

  for (uint32_t length = shortest; length <= longest; ++length) {
    for (uint32_t left = count[length]; left > 0; --left) {
      while (static_cast<int32_t>(length) > resolved + static_cast<int32_t>(width)) {
        ++level;
        resolved += static_cast<int32_t>(width);
        const uint32_t above = static_cast<uint32_t>(resolved);
        const uint32_t widest = width < longest - above ? width : longest - above;
        uint32_t bits = length - above;
        if (bits < widest) {
          // Widen the table while the codes of the next lengths are too few to fill its slots.
          uint32_t slots = 1u << bits;
          if (slots > left) {
            slots -= left;
            while (++bits < widest) {
              slots <<= 1;
              if (slots <= count[above + bits]) break;
              slots -= count[above + bits];
            }
          }
        } else {
          bits = widest;
        }
        DecodeEntry* opened = AllocateTable(platform, bits);
        if (opened == nullptr) {
          FreeDecodeTable(platform, root);
          return 3;
        }
        if (lastTable == nullptr) {
          root = opened;
        } else {
          (lastTable - 1)->subtable = opened;
        }
        lastTable = opened;
        levelTable[level] = opened;
        levelSize[level] = 1u << bits;
        levelPrefix[level] = code;
        if (level > 0) {
          DecodeEntry& link = levelTable[level - 1][code >> (above - width)];
          link.op = static_cast<uint8_t>(kLiteralOp + bits);
          link.bits = static_cast<uint8_t>(width);
          link.subtable = opened;
        }
      }

      const uint32_t above = static_cast<uint32_t>(resolved);
      DecodeEntry entry{};
      entry.bits = static_cast<uint8_t>(length - above);
      if (placed == ownedCount) {
        entry.op = kInvalidOp;
        entry.value = 0;
      } else {
        const uint32_t symbol = order[placed++];
        if (symbol < simpleCount) {
          entry.op = kLiteralOp;
          entry.value = static_cast<uint16_t>(symbol);
        } else {
          entry.op = static_cast<uint8_t>(extraBits[symbol - simpleCount]);
          entry.value = baseValues[symbol - simpleCount];
        }
      }
      DecodeEntry* current = levelTable[level];
      for (uint32_t index = code >> above; index < levelSize[level];
           index += 1u << (length - above)) {
        current[index] = entry;
      }

      // Next code of this length, counted in reversed bit order.
      uint32_t bit = 1u << (length - 1);
      while ((code & bit) != 0) {
        code ^= bit;
        bit >>= 1;
      }
      code ^= bit;

      while ((code & ((1u << resolved) - 1)) != levelPrefix[level]) {
        --level;
        resolved -= static_cast<int32_t>(width);
      }
    }
  }

  table = root;
  return unowned > 0 && longest != 1 ? 1 : 0;
}

void FreeDecodeTable(Host& platform, DecodeTable table) {
  while (table != nullptr) {
    DecodeEntry* chain = table - 1;
    table = chain->subtable;
    ReleaseBlock(platform, chain);
  }
}

}  // namespace morvex
