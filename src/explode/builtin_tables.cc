// builtin_tables.cc: the packed tables of the built-in codes, made when the program is built.
// Each code is put in canonical order with the look-ahead of its symbols (how far the plain
// decode tables' lookup of the code looks), then stored slot by slot: a code that ends in the
// root in every root slot that starts with its stream bits, a longer one in a sub-table below
// the root slot of its first bits. The match-head table is read off the distance and length
// tables. An entry copies the tables into the blocks it takes.
#include "explode/builtin_tables.h"

#include <cstring>

#include "explode/code_tables.h"

namespace morvex {

namespace {

constexpr uint32_t kLongestCode = 16;

// A code in canonical order (by length, and by number within a length): for each symbol its
// length, its stream bits (the code's bits inverted, its first bit on the stream in bit 0), its
// head (value in bits 16-31, kFastExtra where extra bits follow) and its look-ahead.
template <uint32_t kSymbols>
struct OrderedCode {
  uint32_t length[kSymbols] = {};
  uint32_t stream[kSymbols] = {};
  uint32_t head[kSymbols] = {};
  uint32_t look[kSymbols] = {};
  uint32_t count[kLongestCode + 1] = {};  // codes of each length
};

// Orders the code of `lengths`, a complete code of lengths 1 to 16: the literal code (256
// symbols), whose symbols are their own values, or a length or distance code, whose symbols take
// their values from `bases` and their extra flags from `extraBits` (a pointer to a table is not
// compared with null: not every compiler takes that as a constant). The look-ahead is that of
// decode tables with a root of `lookupBits` (within the shortest and longest lengths): the root's
// width for a code that ends in it, else the bits resolved above the sub-table that the code ends
// in plus that table's width, which follows the width rule of the plain builder.
template <uint32_t kSymbols>
constexpr OrderedCode<kSymbols> OrderCode(const uint8_t* lengths,
                                          [[maybe_unused]] const uint16_t* bases,
                                          [[maybe_unused]] const uint16_t* extraBits,
                                          uint32_t lookupBits) {
  OrderedCode<kSymbols> code{};
  for (uint32_t symbol = 0; symbol < kSymbols; ++symbol) ++code.count[lengths[symbol]];
  uint32_t longest = kLongestCode;
  while (code.count[longest] == 0) --longest;
  uint32_t at = 0;
  for (uint32_t length = 1; length <= kLongestCode; ++length) {
    for (uint32_t symbol = 0; symbol < kSymbols; ++symbol) {
      if (lengths[symbol] != length) continue;
      code.length[at] = length;
      if constexpr (kSymbols == kLiteralSymbols) {
        code.head[at] = symbol << 16;
      } else {
        code.head[at] =
            uint32_t{bases[symbol]} << 16 | ((extraBits[symbol] & 0xFF) != 0 ? kFastExtra : 0);
      }
      ++at;
    }
  }
  const int32_t width = static_cast<int32_t>(lookupBits);
  uint32_t left[kLongestCode + 1] = {};
  for (uint32_t length = 0; length <= kLongestCode; ++length) left[length] = code.count[length];
  uint32_t levelWidth[kLongestCode + 1] = {};
  uint32_t levelPrefix[kLongestCode + 1] = {};
  int32_t level = -1;
  int32_t resolved = -width;  // code bits resolved above the current table
  uint32_t reversed = 0;      // the code, its first bit in bit 0
  for (uint32_t symbol = 0; symbol < kSymbols; ++symbol) {
    const uint32_t length = code.length[symbol];
    while (static_cast<int32_t>(length) > resolved + width) {
      ++level;
      resolved += width;
      const uint32_t above = static_cast<uint32_t>(resolved);
      const uint32_t widest = lookupBits < longest - above ? lookupBits : longest - above;
      uint32_t bits = length - above;
      if (bits >= widest) {
        bits = widest;
      } else if ((1u << bits) > left[length]) {
        uint32_t slots = (1u << bits) - left[length];
        while (++bits < widest) {
          slots <<= 1;
          if (slots <= code.count[above + bits]) break;
          slots -= code.count[above + bits];
        }
      }
      levelWidth[level] = bits;
      levelPrefix[level] = reversed;
    }
    code.look[symbol] = static_cast<uint32_t>(resolved) + levelWidth[level];
    code.stream[symbol] = ~reversed & ((1u << length) - 1);
    --left[length];
    uint32_t bit = 1u << (length - 1);
    while ((reversed & bit) != 0) {
      reversed ^= bit;
      bit >>= 1;
    }
    reversed ^= bit;
    while (level > 0 && (reversed & ((1u << resolved) - 1)) != levelPrefix[level]) {
      --level;
      resolved -= width;
    }
  }
  return code;
}

template <uint32_t kSlots>
struct Table {
  uint32_t slots[kSlots] = {};
  uint32_t used = 0;
};

// The table of `code` with a root of `rootBits`. With `fold`, a root slot below which only two
// literals one bit longer than the root lie, both looking as far, holds the two
// (kFastTwoLiterals) in place of a link to a sub-table of one bit.
template <uint32_t kSlots, uint32_t kSymbols>
constexpr Table<kSlots> PackCode(const OrderedCode<kSymbols>& code, uint32_t rootBits, bool fold) {
  constexpr uint32_t kMostRoot =
      1u << (kFastLiteralBits > kFastRawLengthBits ? kFastLiteralBits : kFastRawLengthBits);
  Table<kSlots> table{};
  const uint32_t rootSize = 1u << rootBits;
  const uint32_t rootMask = rootSize - 1;
  // The width of the sub-table below each root slot: the rest of its longest code.
  uint32_t below[kMostRoot] = {};
  for (uint32_t at = 0; at < kSymbols; ++at) {
    const uint32_t length = code.length[at];
    if (length <= rootBits) continue;
    uint32_t& width = below[code.stream[at] & rootMask];
    if (length - rootBits > width) width = length - rootBits;
  }
  // Which of the slots with a sub-table of one bit fold: two literals with one look-ahead.
  bool folds[kMostRoot] = {};
  uint32_t foldLook[kMostRoot] = {};
  for (uint32_t slot = 0; slot < rootSize; ++slot) folds[slot] = fold && below[slot] == 1;
  for (uint32_t at = 0; at < kSymbols; ++at) {
    const uint32_t slot = code.stream[at] & rootMask;
    if (code.length[at] <= rootBits || !folds[slot]) continue;
    const bool literal = (code.head[at] & ~0x00FF0000u) == 0;
    if (!literal || (foldLook[slot] != 0 && foldLook[slot] != code.look[at])) folds[slot] = false;
    foldLook[slot] = code.look[at];
  }
  for (uint32_t at = 0; at < kSymbols; ++at) {
    const uint32_t length = code.length[at];
    if (length > rootBits) continue;
    const uint32_t entry = code.head[at] | code.look[at] << 8 | length;
    for (uint32_t slot = code.stream[at]; slot < rootSize; slot += 1u << length) {
      table.slots[slot] = entry;
    }
  }
  table.used = rootSize;
  for (uint32_t slot = 0; slot < rootSize; ++slot) {
    if (below[slot] == 0 || folds[slot]) continue;
    table.slots[slot] = kFastLink | below[slot] << 8 | rootBits | table.used << 16;
    table.used += 1u << below[slot];
  }
  for (uint32_t at = 0; at < kSymbols; ++at) {
    const uint32_t length = code.length[at];
    if (length <= rootBits) continue;
    const uint32_t slot = code.stream[at] & rootMask;
    const uint32_t rest = length - rootBits;
    const uint32_t literal = (code.head[at] >> 16) & 0xFF;
    if (folds[slot]) {
      // The literal whose stream bit after the root is 0 in bits 16-23, the other in 24-31.
      const bool one = ((code.stream[at] >> rootBits) & 1) != 0;
      table.slots[slot] |=
          kFastTwoLiterals | code.look[at] << 8 | length | literal << (one ? 24 : 16);
      continue;
    }
    const uint32_t link = table.slots[slot];
    const uint32_t size = 1u << ((link >> 8) & 0x1F);
    const uint32_t entry = code.head[at] | code.look[at] << 8 | rest;
    for (uint32_t index = code.stream[at] >> rootBits; index < size; index += 1u << rest) {
      table.slots[(link >> 16) + index] = entry;
    }
  }
  return table;
}

// The code of `slots` (a table of PackCode with a root of `rootBits`) at the stream bits `bits`:
// its slot, with bits 0-7 counting the root's bits too where it ends in a sub-table.
template <uint32_t kSlots>
constexpr uint32_t LookUp(const Table<kSlots>& table, uint32_t rootBits, uint32_t bits) {
  const uint32_t slot = table.slots[bits & ((1u << rootBits) - 1)];
  if ((slot & kFastLink) == 0) return slot;
  const uint32_t width = (slot >> 8) & 0x1F;
  const uint32_t end = table.slots[(slot >> 16) + ((bits >> rootBits) & ((1u << width) - 1))];
  return (end & ~0xFFu) | ((end & 0xFF) + rootBits);
}

// The match-head table of a set with an index of `pairBits`, from its distance and length tables
// (the latter with a root of `lengthRootBits`).
template <uint32_t kDistanceSlots, uint32_t kLengthSlots>
constexpr Table<kPairSlots> PackPairs(const Table<kDistanceSlots>& distance,
                                      const Table<kLengthSlots>& length, uint32_t lowBits,
                                      uint32_t lengthRootBits, uint32_t pairBits) {
  Table<kPairSlots> table{};
  for (uint32_t index = 0; index < 1u << pairBits; ++index) {
    const uint32_t distanceSlot = LookUp(distance, kFastDistanceBits, index);
    const uint32_t distanceBits = distanceSlot & 0xFF;
    const uint32_t head = (distanceSlot & 0xFFFF0000u) | (1 + lowBits + distanceBits);
    // The bits past the index read as zeros: a length code that ends within it does not depend
    // on them.
    const uint32_t lengthSlot = LookUp(length, lengthRootBits, index >> distanceBits);
    const uint32_t lengthBits = lengthSlot & 0xFF;
    const bool fits = distanceBits + lengthBits <= pairBits && lengthSlot >> 16 < 128;
    const uint32_t pair = head + lengthBits + (lengthSlot >> 16 << 8);
    if (!fits) {
      table.slots[index] = head | kPairElsewhere;
    } else if ((lengthSlot & kFastExtra) != 0) {
      table.slots[index] = pair | kPairElsewhere | kPairExtra;
    } else {
      table.slots[index] = pair;
    }
  }
  table.used = 1u << pairBits;
  return table;
}

// The codes in canonical order.
constexpr auto kTextLiteralCode =
    OrderCode<kLiteralSymbols>(kTextLiteralLengths.data(), nullptr, nullptr, kLiteralLookupBits);
constexpr auto kTextLengthCode = OrderCode<kLengthSymbols>(
    kTextLengthLengths.data(), kLengthBase3.data(), kExtraBitsTable.data(), kLengthLookupBits);
constexpr auto kTextDistanceCode =
    OrderCode<kDistanceSymbols>(kTextDistanceLengths.data(), kDistanceBase128.data(),
                                kExtraBitsTable.data(), kDistanceLookupBits);
constexpr auto kShortTextLengthCode = OrderCode<kLengthSymbols>(
    kShortTextLengthLengths.data(), kLengthBase2.data(), kExtraBitsTable.data(), kLengthLookupBits);
constexpr auto kShortTextDistanceCode =
    OrderCode<kDistanceSymbols>(kShortTextDistanceLengths.data(), kDistanceBase64.data(),
                                kExtraBitsTable.data(), kDistanceLookupBits);
constexpr auto kBinaryLengthCode = OrderCode<kLengthSymbols>(
    kBinaryLengthLengths.data(), kLengthBase2.data(), kExtraBitsTable.data(), kLengthLookupBits);
constexpr auto kBinaryDistanceCode =
    OrderCode<kDistanceSymbols>(kBinaryDistanceLengths.data(), kDistanceBase64.data(),
                                kExtraBitsTable.data(), kDistanceLookupBits);

// The tables.
constexpr auto kTextLiteralTable =
    PackCode<kFastLiteralSlots>(kTextLiteralCode, kFastLiteralBits, true);
constexpr auto kTextLengthTable =
    PackCode<kFastLengthSlots>(kTextLengthCode, kFastLengthBits, false);
constexpr auto kTextDistanceTable =
    PackCode<kFastDistanceSlots>(kTextDistanceCode, kFastDistanceBits, false);
constexpr auto kShortTextLengthTable =
    PackCode<kFastLengthSlots>(kShortTextLengthCode, kFastRawLengthBits, false);
constexpr auto kShortTextDistanceTable =
    PackCode<kFastDistanceSlots>(kShortTextDistanceCode, kFastDistanceBits, false);
constexpr auto kBinaryLengthTable =
    PackCode<kFastLengthSlots>(kBinaryLengthCode, kFastRawLengthBits, false);
constexpr auto kBinaryDistanceTable =
    PackCode<kFastDistanceSlots>(kBinaryDistanceCode, kFastDistanceBits, false);
constexpr auto kTextPairTable =
    PackPairs(kTextDistanceTable, kTextLengthTable, CodesOf(TableSet::LongText).distanceLowBits,
              kFastLengthBits, kPairBits);
constexpr auto kShortTextPairTable =
    PackPairs(kShortTextDistanceTable, kShortTextLengthTable,
              CodesOf(TableSet::ShortText).distanceLowBits, kFastRawLengthBits, kRawPairBits);
constexpr auto kBinaryPairTable =
    PackPairs(kBinaryDistanceTable, kBinaryLengthTable, CodesOf(TableSet::Binary).distanceLowBits,
              kFastRawLengthBits, kRawPairBits);

// What the direct loop takes for granted of them: every table fits its block, and no literal or
// distance code passes the root (their lookups never go on in a sub-table): every literal one bit
// longer than the root is folded.
template <uint32_t kSlots>
constexpr bool AllRoot(const Table<kSlots>& table) {
  for (uint32_t slot = 0; slot < table.used; ++slot) {
    if ((table.slots[slot] & kFastLink) != 0) return false;
  }
  return true;
}
static_assert(AllRoot(kTextLiteralTable) && kTextLiteralTable.used == 1u << kFastLiteralBits);
static_assert(AllRoot(kTextDistanceTable) && AllRoot(kShortTextDistanceTable) &&
              AllRoot(kBinaryDistanceTable));
static_assert(kTextLiteralTable.used <= kFastLiteralSlots &&
              kTextLengthTable.used <= kFastLengthSlots &&
              kShortTextLengthTable.used <= kFastLengthSlots &&
              kTextPairTable.used <= kPairTableSlots &&
              kShortTextLengthTable.used <= kRawPairOffset &&
              kBinaryLengthTable.used <= kRawPairOffset);

template <uint32_t kSlots>
constexpr PackedTable Packed(const Table<kSlots>& table) {
  return {table.slots, table.used};
}

constexpr BuiltInTables kLongTextTables{Packed(kTextLiteralTable), Packed(kTextLengthTable),
                                        Packed(kTextDistanceTable), Packed(kTextPairTable)};
constexpr BuiltInTables kShortTextTables{{},
                                         Packed(kShortTextLengthTable),
                                         Packed(kShortTextDistanceTable),
                                         Packed(kShortTextPairTable)};
constexpr BuiltInTables kBinaryTables{
    {}, Packed(kBinaryLengthTable), Packed(kBinaryDistanceTable), Packed(kBinaryPairTable)};

void CopyTable(uint32_t* block, const PackedTable& table) {
  std::memcpy(block, table.slots, std::size_t{table.used} * sizeof(uint32_t));
}

}  // namespace

const BuiltInTables& BuiltInTablesOf(TableSet set) {
  switch (set) {
    case TableSet::LongText:
      return kLongTextTables;
    case TableSet::ShortText:
      return kShortTextTables;
    case TableSet::Binary:
      break;
  }
  return kBinaryTables;
}

bool TakeFastTableSet(Host& host, TableSet set, FastTables& tables) {
  tables = FastTables{};
  const auto take = [&](uint32_t*& slots, uint32_t count) {
    slots = static_cast<uint32_t*>(AllocateBlock(host, count * sizeof(uint32_t)));
    return slots != nullptr;
  };
  const bool coded = set == TableSet::LongText;
  const bool taken = (!coded || take(tables.literal, kFastLiteralSlots)) &&
                     take(tables.length, kFastLengthSlots) &&
                     take(tables.distance, kFastDistanceSlots) &&
                     (!coded || take(tables.pair, kPairTableSlots));
  if (!taken) {
    FreeFastTableSet(host, tables);
    return false;
  }
  const BuiltInTables& builtIn = BuiltInTablesOf(set);
  if (coded) {
    CopyTable(tables.literal, builtIn.literal);
  } else {
    tables.pair = tables.length + kRawPairOffset;
  }
  CopyTable(tables.length, builtIn.length);
  CopyTable(tables.distance, builtIn.distance);
  CopyTable(tables.pair, builtIn.pair);
  return true;
}

void FreeFastTableSet(Host& host, FastTables& tables) {
  if (tables.literal != nullptr) ReleaseBlock(host, tables.pair);  // else in the length block
  ReleaseBlock(host, tables.distance);
  ReleaseBlock(host, tables.length);
  ReleaseBlock(host, tables.literal);
  tables = FastTables{};
}

}  // namespace morvex
