// code_builder.h: the canonical prefix codes of the built-in code descriptions, as the packer
// writes them. Decoding is left to the explode side.
#pragma once

#include <array>
#include <cstdint>

#include "explode/code_tables.h"
#include "explode/explode.h"

namespace morvex {

// One symbol's code as it goes on the stream: `streamBits` are written LSB first, `length` of
// them. They are the canonical code, most significant bit first on the stream, with every bit
// inverted (the decoder indexes its tables with the complement of the stream bits).
struct CodeWord {
  uint16_t streamBits = 0;
  uint8_t length = 0;  // 0: the symbol has no code
};

// Canonical codes of `lengths` (`symbolCount` entries, each 0 to 16), shortest first and, among
// equal lengths, by increasing symbol, into `codes`.
constexpr void BuildCanonicalCode(const uint8_t* lengths, uint32_t symbolCount, CodeWord* codes) {
  uint32_t count[kMaxCodeLength + 1] = {};
  for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) ++count[lengths[symbol]];
  count[0] = 0;
  uint32_t next[kMaxCodeLength + 1] = {};
  uint32_t code = 0;
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
  }
  for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
    const uint32_t length = lengths[symbol];
    codes[symbol] = CodeWord{};
    if (length == 0) continue;
    const uint32_t canonical = next[length]++;
    uint32_t stream = 0;
    for (uint32_t bit = 0; bit < length; ++bit) {
      // The code's most significant bit goes first, inverted.
      const uint32_t codeBit = (canonical >> (length - 1 - bit)) & 1;
      stream |= (codeBit ^ 1) << bit;
    }
    codes[symbol].streamBits = static_cast<uint16_t>(stream);
    codes[symbol].length = static_cast<uint8_t>(length);
  }
}

// The codes of one table set. `literals` is unused (all zero) when literals are plain bytes.
struct TableSetCodeWords {
  std::array<CodeWord, kLiteralSymbols> literals{};
  std::array<CodeWord, kLengthSymbols> lengths{};
  std::array<CodeWord, kDistanceSymbols> distances{};
};

[[nodiscard]] constexpr TableSetCodeWords MakeTableSetCodeWords(TableSet set) {
  const TableSetCodes codes = CodesOf(set);
  TableSetCodeWords words;
  uint8_t lengths[kLiteralSymbols] = {};
  if (set == TableSet::LongText) {  // the one set with a literal code
    (void)ExpandTreeDescription(lengths, kLiteralSymbols, codes.literalTree);
    BuildCanonicalCode(lengths, kLiteralSymbols, words.literals.data());
  }
  (void)ExpandTreeDescription(lengths, kLengthSymbols, codes.lengthTree);
  BuildCanonicalCode(lengths, kLengthSymbols, words.lengths.data());
  (void)ExpandTreeDescription(lengths, kDistanceSymbols, codes.distanceTree);
  BuildCanonicalCode(lengths, kDistanceSymbols, words.distances.data());
  return words;
}

inline constexpr TableSetCodeWords kLongTextCodeWords = MakeTableSetCodeWords(TableSet::LongText);
inline constexpr TableSetCodeWords kShortTextCodeWords = MakeTableSetCodeWords(TableSet::ShortText);
inline constexpr TableSetCodeWords kBinaryCodeWords = MakeTableSetCodeWords(TableSet::Binary);

[[nodiscard]] constexpr const TableSetCodeWords& CodeWordsOf(TableSet set) {
  return set == TableSet::LongText    ? kLongTextCodeWords
         : set == TableSet::ShortText ? kShortTextCodeWords
                                      : kBinaryCodeWords;
}

}  // namespace morvex
