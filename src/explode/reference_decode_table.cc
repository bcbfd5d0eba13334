// reference_decode_table.cc: the plain code-by-code walk that builds the decode tables: every
// code in canonical order, each stored in all the slots it owns before the next is handed out.
#include "explode/reference_decode_table.h"

namespace morvex {

namespace {

// The end of the run of equal lengths that starts at `symbol`.
inline uint32_t RunEnd(const uint8_t* lengths, uint32_t symbol, uint32_t symbolCount) {
  uint32_t end = symbol + 1;
  while (end < symbolCount && lengths[end] == lengths[symbol]) ++end;
  return end;
}

}  // namespace

BuildResult PlainBuildDecodeTable(Host& host, const uint8_t* lengths, uint32_t symbolCount,
                                  uint32_t simpleCount, const uint16_t* baseValues,
                                  const uint16_t* extraBits, DecodeTable& table,
                                  uint32_t& lookupBits) {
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
        DecodeEntry* opened = AllocateTable(host, bits);
        if (opened == nullptr) {
          FreeDecodeTable(host, root);
          return BuildResult::NoMemory;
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
  return unowned > 0 && longest != 1 ? BuildResult::Incomplete : BuildResult::Complete;
}

}  // namespace morvex
