// reference_decode_table.cc: the plain code-by-code walk that builds the decode tables: every
// code in canonical order, each stored in all the slots it owns before the next is handed out.
#include "explode/reference_decode_table.h"

#include <cstddef>

namespace morvex {

namespace {

constexpr uint32_t kMaxCodeLengthPlusOne = 17;  // lengths 0 to 16

// Allocates a table of 2^bits entries behind its chain entry (chained to nothing); returns its
// first entry, or null when the heap refused.
DecodeEntry* AllocateTable(Host& host, uint32_t bits) {
  void* block = AllocateBlock(host, ((std::size_t{1} << bits) + 1) * sizeof(DecodeEntry));
  if (block == nullptr) return nullptr;
  DecodeEntry* chain = static_cast<DecodeEntry*>(block);
  chain->op = 0;
  chain->bits = 0;
  chain->subtable = nullptr;
  return chain + 1;
}

// The end of the run of equal lengths that starts at `symbol`.
inline uint32_t RunEnd(const uint8_t* lengths, uint32_t symbol, uint32_t symbolCount) {
  uint32_t end = symbol + 1;
  while (end < symbolCount && lengths[end] == lengths[symbol]) ++end;
  return end;
}

}  // namespace

BuildResult BuildDecodeTable(Host& host, const uint8_t* lengths, uint32_t symbolCount,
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
    return BuildResult::Complete;
  }

  // The shortest and longest lengths, and the root width within them.
  uint32_t shortest = 1;
  while (count[shortest] == 0) ++shortest;
  uint32_t longest = kMaxCodeLengthPlusOne - 1;
  while (count[longest] == 0) --longest;
  uint32_t width = lookupBits;
  if (width < shortest) width = shortest;
  if (width > longest) width = longest;
  lookupBits = width;
  // Codes of each length left over after the shorter ones; negative means over-subscribed.
  int32_t spare = int32_t{1} << shortest;
  for (uint32_t n = shortest; n < longest; ++n) {
    spare -= static_cast<int32_t>(count[n]);
    if (spare < 0) return BuildResult::OverSubscribed;
    spare *= 2;
  }
  spare -= static_cast<int32_t>(count[longest]);
  if (spare < 0) return BuildResult::OverSubscribed;
  const uint32_t unowned = static_cast<uint32_t>(spare);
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

void FreeDecodeTable(Host& host, DecodeTable table) {
  while (table != nullptr) {
    DecodeEntry* chain = table - 1;
    table = chain->subtable;
    ReleaseBlock(host, chain);
  }
}

}  // namespace morvex
