// fast_table.cc: the packed tables, built length by length over the canonical order: the codes
// that end in the root are stored once each in a period of 2^length slots that block copies
// double before the next length, which repeats every code over the bits beyond its end; the
// longer codes, which come last and grouped by their first bits, get one sub-table per group,
// filled the same way. The look-ahead is worked out once for each length, from where its codes
// end in the code space.
#include "explode/fast_table.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morvex {

namespace {

// Each byte with its bits in reverse order and inverted.
constexpr std::array<uint8_t, 256> MakeInvertedReversedBytes() {
  std::array<uint8_t, 256> reversed{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t bits = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) bits |= ((byte >> bit) & 1) << (7 - bit);
    reversed[byte] = static_cast<uint8_t>(~bits);
  }
  return reversed;
}
constexpr std::array<uint8_t, 256> kInvertedReversedBytes = MakeInvertedReversedBytes();

// The stream bits of the `bits`-bit code `code` (most significant bit first on the stream, and
// every bit inverted), first stream bit in bit 0. The inverted bits below the code's shift out.
inline uint32_t StreamBits(uint32_t code, uint32_t bits) {
  return (uint32_t{kInvertedReversedBytes[code & 0xFF]} << 8 |
          kInvertedReversedBytes[(code >> 8) & 0xFF]) >>
         (16 - bits);
}

// The same for a code of 8 bits at most.
inline uint32_t ShortStreamBits(uint32_t code, uint32_t bits) {
  return uint32_t{kInvertedReversedBytes[code]} >> (8 - bits);
}

// Repeats the first `period` slots until `size` slots are filled (both powers of two).
inline void RepeatPeriod(uint32_t* slots, uint32_t period, uint32_t size) {
  // Periods below four slots are spread slot by slot, to 16 slots at most: a block copy would
  // cost more to set up.
  if (period < 4) {
    const uint32_t end = std::min(size, 16u);
    for (uint32_t slot = period; slot < end; ++slot) slots[slot] = slots[slot & (period - 1)];
    period = end;
  }
  for (; period < size; period *= 2) {
    std::memcpy(slots + period, slots, std::size_t{period} * sizeof(uint32_t));
  }
}

// The same for a sub-table: most are small enough to copy slot by slot.
inline void RepeatSubTablePeriod(uint32_t* slots, uint32_t period, uint32_t size) {
  if (size > 64) {
    RepeatPeriod(slots, period, size);
    return;
  }
  for (uint32_t slot = period; slot < size; ++slot) slots[slot] = slots[slot - period];
}

// The shape of a code in canonical order, by length: where its codes start in that order, the
// first code, and where the codes of the length end in the code space counted in 16-bit units
// (a code of length L spans 2^(16 - L) of them, and the codes of a length follow those of the
// shorter ones).
struct CodeShape {
  uint32_t start[kFastLongest + 2];
  uint32_t firstCode[kFastLongest + 1];
  uint32_t end[kFastLongest + 1];
  uint32_t shortest;
  uint32_t longest;
};

// The length of the code that holds `point` (16-bit units), no shorter than `length`.
inline uint32_t LengthAt(const CodeShape& shape, uint32_t point, uint32_t length) {
  // The last length's codes end at the end of the code space, past every point.
  while (length < kFastLongest && shape.end[length] <= point) ++length;
  return length;
}

// The longest code that shares its first `bits` bits with `value`, a code of `length` bits: the
// code that holds the last unit of the group. Only the group that holds the last code of a
// length reaches past that length.
inline uint32_t GroupLongest(const CodeShape& shape, uint32_t value, uint32_t length,
                             uint32_t bits) {
  const uint32_t groupEnd = ((value >> (length - bits)) + 1) << (kFastLongest - bits);
  return groupEnd <= shape.end[length] ? length : LengthAt(shape, groupEnd - 1, length);
}

// The look-ahead of the codes of one length: how many bits from the start of a code the decode
// tables with a root of l bits look at: l for a code no longer than that, else the bits down to
// the end of the sub-table the code ends in. A sub-table below the first w bits of a code is as
// wide as the longest code that shares those bits needs, at most l; one that holds longer codes
// still is l bits wide and has sub-tables of its own. A code that shares its first w bits only
// with codes no longer than itself ends in such a sub-table, and looks at its own length; only
// the group of the length's last code can hold longer codes, so the look-ahead of a length
// comes in two runs: its own length up to the group in which the last code's lookup ends, and
// the last code's look-ahead from there on.
struct LengthLook {
  uint32_t groupAt;    // canonical position of the first code of that group
  uint32_t look;       // the look-ahead before it
  uint32_t groupLook;  // and from it on
};

inline LengthLook LookOfLength(const CodeShape& shape, uint32_t length, uint32_t l) {
  const uint32_t end = shape.start[length + 1];
  if (length <= l) return {end, l, l};
  const uint32_t first = shape.start[length];
  const uint32_t last = shape.firstCode[length] + (end - first) - 1;
  uint32_t w = l;
  uint32_t bits = 0;
  for (;; w += l) {
    bits = w + std::min(l, GroupLongest(shape, last, length, w) - w);
    if (length <= bits) break;
  }
  const uint32_t groupFirst = last >> (length - w) << (length - w);
  const uint32_t groupAt =
      first + (groupFirst > shape.firstCode[length] ? groupFirst - shape.firstCode[length] : 0);
  // One run when the last code's group looks no further.
  return {bits == length ? end : groupAt, length, bits};
}

// The shape of `code`, which is complete.
CodeShape ShapeOf(const FastCode& code) {
  CodeShape shape;
  uint32_t at = 0;
  uint32_t first = 0;
  for (uint32_t length = 1; length <= kFastLongest; ++length) {
    const uint32_t count = code.count[length];
    shape.start[length] = at;
    shape.firstCode[length] = first;
    at += count;
    first += count;
    shape.end[length] = first << (kFastLongest - length);
    first <<= 1;
  }
  shape.start[kFastLongest + 1] = at;
  uint32_t shortest = 1;
  while (code.count[shortest] == 0) ++shortest;
  uint32_t longest = kFastLongest;
  while (code.count[longest] == 0) --longest;
  shape.shortest = shortest;
  shape.longest = longest;
  return shape;
}

// The decode tables' root width for a lookup width of `lookupBits`: brought within the shortest
// and longest lengths, as their builder does.
uint32_t DecodeRootOf(const CodeShape& shape, uint32_t lookupBits) {
  return std::min(std::max(lookupBits, shape.shortest), shape.longest);
}

// Fills the root of 2^rootBits slots with the codes that end in it, a period of 2^length slots
// at a time. The shortest codes all go into the first 2^kDirectBits slots straight away, each in
// every slot of its own there: a few more stores cost less than a block copy for each length.
// Every root slot ends up written: by the codes, repeated; the caller then writes the links.
void FillRoot(const FastCode& code, const CodeShape& shape, uint32_t rootBits, uint32_t l,
              uint32_t* slots) {
  const uint32_t* const heads = code.heads;
  constexpr uint32_t kDirectBits = 4;
  uint32_t period = 0;
  const uint32_t rootLongest = std::min(shape.longest, rootBits);
  const uint32_t directBits = std::min(rootBits, kDirectBits);
  for (uint32_t length = shape.shortest; length <= rootLongest; ++length) {
    if (code.count[length] == 0) continue;
    const uint32_t first = shape.start[length];
    const uint32_t end = shape.start[length + 1];
    const uint32_t base = shape.firstCode[length] - first;
    const LengthLook look = LookOfLength(shape, length, l);
    if (length <= directBits) {
      const uint32_t copies = 1u << (directBits - length);
      for (uint32_t at = first; at < end; ++at) {
        const uint32_t entry =
            heads[at] | (at < look.groupAt ? look.look : look.groupLook) << 8 | length;
        const uint32_t slot = ShortStreamBits(base + at, length);
        for (uint32_t copy = 0; copy < copies; ++copy) slots[slot + (copy << length)] = entry;
      }
      period = 1u << directBits;
      continue;
    }
    if (period != 0) RepeatPeriod(slots, period, 1u << length);
    period = 1u << length;
    const auto storeRun = [&](uint32_t from, uint32_t to, uint32_t tail) {
      if (length <= 8) {
        for (uint32_t at = from; at < to; ++at) {
          slots[ShortStreamBits(base + at, length)] = heads[at] | tail;
        }
      } else {
        for (uint32_t at = from; at < to; ++at) {
          slots[StreamBits(base + at, length)] = heads[at] | tail;
        }
      }
    };
    storeRun(first, look.groupAt, look.look << 8 | length);
    storeRun(look.groupAt, end, look.groupLook << 8 | length);
  }
  if (period != 0) RepeatPeriod(slots, period, 1u << rootBits);
}

}  // namespace

bool BuildFastTableOfCode(const FastCode& code, uint32_t rootBits, uint32_t lookupBits,
                          uint32_t* slots, uint32_t capacity) {
  if (!code.complete || rootBits == 0 || rootBits > kFastLongest) return false;
  const uint32_t rootSize = 1u << rootBits;
  if (rootSize > capacity) return false;
  const uint32_t* const heads = code.heads;
  const CodeShape shape = ShapeOf(code);
  const uint32_t longest = shape.longest;
  const uint32_t l = DecodeRootOf(shape, lookupBits);
  FillRoot(code, shape, rootBits, l, slots);

  // The longer codes, a sub-table for each group that shares its first rootBits bits, as wide
  // as the group's longest code needs, filled as the root is: the codes of a group come by
  // length, each stored once in a period of 2^rest slots that is repeated before the next
  // length. A group ends with its longest code, whose period is the whole sub-table.
  uint32_t used = rootSize;
  uint32_t tablePrefix = ~0u;
  uint32_t* table = nullptr;
  uint32_t tablePeriod = 0;
  for (uint32_t length = rootBits + 1; length <= longest; ++length) {
    const uint32_t first = shape.start[length];
    const uint32_t end = shape.start[length + 1];
    if (first == end) continue;
    const uint32_t rest = length - rootBits;
    const uint32_t step = 1u << rest;
    const uint32_t base = shape.firstCode[length] - first;
    // A group that starts at this length holds no longer codes, but for the group of the
    // length's last code.
    const uint32_t lastPrefix = (base + end - 1) >> rest;
    const uint32_t lastWidth = GroupLongest(shape, base + end - 1, length, rootBits) - rootBits;
    if (((base + first) >> rest) == tablePrefix) {  // a group that began with shorter codes
      RepeatSubTablePeriod(table, tablePeriod, step);
      tablePeriod = step;
    }
    const LengthLook look = LookOfLength(shape, length, l);
    const uint32_t tail = look.look << 8 | rest;
    const uint32_t groupTail = look.groupLook << 8 | rest;
    // The loop keeps its state in locals: stores to the slots could otherwise be taken to
    // change it.
    const auto store = [&](uint32_t from, uint32_t to) {
      uint32_t groupPrefix = tablePrefix;
      uint32_t* groupTable = table;
      uint32_t groupPeriod = tablePeriod;
      uint32_t groupUsed = used;
      bool fits = true;
      for (uint32_t at = from; at < to; ++at) {
        const uint32_t value = base + at;
        const uint32_t prefix = value >> rest;
        if (prefix != groupPrefix) {
          groupPrefix = prefix;
          const uint32_t width = prefix == lastPrefix ? lastWidth : rest;
          const uint32_t groupSize = 1u << width;
          if (groupUsed + groupSize > capacity) {
            fits = false;
            break;
          }
          slots[StreamBits(prefix, rootBits)] = kFastLink | width << 8 | rootBits | groupUsed << 16;
          groupTable = slots + groupUsed;
          groupUsed += groupSize;
          groupPeriod = step;
        }
        const uint32_t entry = heads[at] | (at < look.groupAt ? tail : groupTail);
        // No sub-table is wider than 16 - rootBits bits: the rest of a code fits in a byte
        // when the root is 8 bits wide or more.
        const uint32_t low = value & (step - 1);
        groupTable[rest <= 8 ? ShortStreamBits(low, rest) : StreamBits(low, rest)] = entry;
      }
      tablePrefix = groupPrefix;
      table = groupTable;
      tablePeriod = groupPeriod;
      used = groupUsed;
      return fits;
    };
    // The codes that go on a group of shorter codes; then the groups that this length alone
    // fills, 2^rest codes each in a sub-table of 2^rest slots, laid out one after the other;
    // then the group of the length's last code when it holds longer codes too.
    uint32_t from = first;
    if (((base + first) >> rest) == tablePrefix) {
      from = std::min(end, ((tablePrefix + 1) << rest) - base);
      if (!store(first, from)) return false;
    }
    // (The last group may have begun before `from`, even before this length.)
    const uint32_t lastFirst = lastPrefix << rest;
    const uint32_t lastAt = lastFirst > base + from ? lastFirst - base : from;
    const uint32_t alone = lastWidth == rest ? end : lastAt;
    if (from < alone) {
      if (used + (alone - from) > capacity) return false;
      const uint32_t firstPrefix = (base + from) >> rest;
      const uint32_t link = kFastLink | rest << 8 | rootBits;
      const uint32_t groups = (alone - from) >> rest;
      for (uint32_t group = 0; group < groups; ++group) {
        slots[StreamBits(firstPrefix + group, rootBits)] = link | (used + (group << rest)) << 16;
      }
      uint32_t* const tables = slots + used;
      const uint32_t high = ~(step - 1);
      const auto storeRun = [&](uint32_t runFirst, uint32_t runEnd, uint32_t runTail) {
        for (uint32_t k = runFirst - from; k < runEnd - from; ++k) {
          const uint32_t low = k & (step - 1);
          tables[(k & high) + (rest <= 8 ? ShortStreamBits(low, rest) : StreamBits(low, rest))] =
              heads[from + k] | runTail;
        }
      };
      const uint32_t groupAt = std::min(std::max(look.groupAt, from), alone);
      storeRun(from, groupAt, tail);
      storeRun(groupAt, alone, groupTail);
      used += alone - from;
      tablePrefix = firstPrefix + groups - 1;
      table = slots + used - step;
      tablePeriod = step;
    }
    if (!store(alone, end)) return false;
  }
  return true;
}

void FoldOneBitSubTables(const FastCode& code, uint32_t rootBits, uint32_t* slots) {
  const uint32_t folded = rootBits + 1;
  if (!code.complete || rootBits == 0 || folded > kFastLongest) return;
  for (uint32_t length = folded + 1; length <= kFastLongest; ++length) {
    if (code.count[length] != 0) return;
  }
  // The first code of the folded length, in canonical order; a complete code has an even
  // number of its longest codes, in pairs that share all bits but the last.
  uint32_t first = 0;
  for (uint32_t length = 1; length < folded; ++length) first = (first + code.count[length]) << 1;
  for (uint32_t pair = 0; pair < code.count[folded] / 2u; ++pair) {
    const uint32_t slot = StreamBits((first >> 1) + pair, rootBits);
    const uint32_t link = slots[slot];
    if ((link & kFastLink) == 0 || ((link >> 8) & 0x1F) != 1) continue;
    const uint32_t zero = slots[link >> 16];
    const uint32_t one = slots[(link >> 16) + 1];
    if (((zero ^ one) & 0x1FFF) != 0 || ((zero | one) & (kFastLink | kFastExtra)) != 0) continue;
    slots[slot] = (zero & 0x00FF0000u) | (one & 0x00FF0000u) << 8 | (zero & 0x1F00) |
                  kFastTwoLiterals | ((link & 0xFF) + (zero & 0xFF));
  }
}

bool BuildFoldedLiteralTable(const FastCode& code, uint32_t rootBits, uint32_t lookupBits,
                             uint32_t* slots, uint32_t capacity) {
  const uint32_t length = rootBits + 1;  // the folded codes' length
  bool direct =
      code.complete && rootBits != 0 && length <= kFastLongest && (1u << rootBits) <= capacity;
  CodeShape shape{};
  LengthLook look{};
  uint32_t l = 0;
  if (direct) {
    shape = ShapeOf(code);
    direct = shape.longest == length;
  }
  if (direct) {
    l = DecodeRootOf(shape, lookupBits);
    look = LookOfLength(shape, length, l);
    const uint32_t first = shape.start[length];
    const uint32_t end = shape.start[length + 1];
    // The pairs share all bits but the last: the first code of the length is even, and so is
    // the number of its codes; no pair straddles a change of look-ahead, and each head is a
    // literal with no flag.
    direct = (shape.firstCode[length] & 1) == 0 && ((end - first) & 1) == 0 &&
             (look.groupAt >= end || ((look.groupAt - first) & 1) == 0);
    for (uint32_t at = first; direct && at < end; ++at) {
      direct = (code.heads[at] & ~0x00FF0000u) == 0;
    }
  }
  if (!direct) {
    if (!BuildFastTableOfCode(code, rootBits, lookupBits, slots, capacity)) return false;
    FoldOneBitSubTables(code, rootBits, slots);
    return true;
  }
  FillRoot(code, shape, rootBits, l, slots);
  const uint32_t first = shape.start[length];
  const uint32_t end = shape.start[length + 1];
  const uint32_t base = shape.firstCode[length] - first;
  // The code that ends in stream bit 0 (the inverse of its last bit, 1) is the pair's odd one.
  for (uint32_t at = first; at < end; at += 2) {
    const uint32_t tail = (at < look.groupAt ? look.look : look.groupLook) << 8;
    slots[StreamBits((base + at) >> 1, rootBits)] =
        code.heads[at + 1] | code.heads[at] << 8 | tail | kFastTwoLiterals | length;
  }
  return true;
}

bool BuildFastTable(const uint8_t* lengths, uint32_t symbolCount, const uint16_t* baseValues,
                    const uint16_t* extraBits, uint32_t rootBits, uint32_t lookupBits,
                    uint32_t* slots, uint32_t capacity) {
  const FastCode code = OrderFastCode(lengths, symbolCount, [&](uint32_t symbol) {
    uint32_t head = (baseValues == nullptr ? symbol : uint32_t{baseValues[symbol]}) << 16;
    if (extraBits != nullptr && (extraBits[symbol] & 0xFF) != 0) head |= kFastExtra;
    return head;
  });
  return BuildFastTableOfCode(code, rootBits, lookupBits, slots, capacity);
}

}  // namespace morvex
