// token_encoder.cc: packs tokens with the built-in codes of a table set, and prices them.
#include "implode/token_encoder.h"

#include <cassert>

#include "implode/bit_writer.h"
#include "implode/code_builder.h"

namespace morvex {

namespace {

// The length symbol and its extra byte: symbol 63 is followed by 8 plain bits.
struct LengthCode {
  uint32_t symbol;
  uint32_t extra;
};

// `length` must be at least the set's minimum, or the unsigned subtraction wraps. In the binary
// set, length 64 gives symbol 62 alone, 65 gives symbol 63 with extra 0, and 320 gives symbol 63
// with extra 255, the most that 8 bits hold.
LengthCode SplitLength(TableSet set, uint32_t length) {
  const uint32_t above = length - MinMatchLength(set);
  if (above < kLengthSymbols - 1) return {above, 0};
  return {kLengthSymbols - 1, above - (kLengthSymbols - 1)};
}

// Shifting the largest distance less one by these bits gives 63 in every set: 8191 >> 7 and 4095
// >> 6.
uint32_t DistanceLowBits(TableSet set) { return set == TableSet::LongText ? 7 : 6; }

}  // namespace

uint32_t MinMatchLength(TableSet set) { return set == TableSet::LongText ? 3 : 2; }
// 63 is the last length symbol, 255 the largest extra byte.
uint32_t MaxMatchLength(TableSet set) { return MinMatchLength(set) + 63 + 255; }
uint32_t MaxDistance(TableSet set) { return set == TableSet::LongText ? 8192 : 4096; }

uint32_t LiteralCost(TableSet set, uint8_t literal) {
  if (set != TableSet::LongText) return 1 + 8;
  return 1 + kLongTextCodeWords.literals[literal].length;
}

// Adds up the same fields that EncodeTokens writes for a match, so a change to one must be made in
// the other. A distance of 0 would wrap and index far outside the table.
uint32_t MatchCost(TableSet set, uint32_t distance, uint32_t length) {
  const TableSetCodeWords& words = CodeWordsOf(set);
  const uint32_t lowBits = DistanceLowBits(set);
  const LengthCode lengthCode = SplitLength(set, length);
  return 1 + lowBits + words.distances[(distance - 1) >> lowBits].length +
         words.lengths[lengthCode.symbol].length + (lengthCode.symbol == 63 ? 8 : 0);
}

std::vector<uint8_t> EncodeTokens(TableSet set, const std::vector<Token>& tokens) {
  const TableSetCodeWords& words = CodeWordsOf(set);
  const uint32_t lowBits = DistanceLowBits(set);
  BitWriter writer;
  for (const Token& token : tokens) {
    if (token.length == 0) {
      WriteBits(writer, 1, 1);
      if (set == TableSet::LongText) {
        const CodeWord& word = words.literals[token.literal];
        WriteBits(writer, word.streamBits, word.length);
      } else {
        WriteBits(writer, token.literal, 8);
      }
      continue;
    }
    assert(token.length >= MinMatchLength(set) && token.length <= MaxMatchLength(set));
    assert(token.distance >= 1 && token.distance <= MaxDistance(set));
    WriteBits(writer, 0, 1);
    // Stored less one, so that the largest distance still fits: in the binary set, 100 becomes 99,
    // which is low bits 35 and symbol 1 (64 + 35).
    const uint32_t distance = token.distance - 1u;
    WriteBits(writer, distance & ((1u << lowBits) - 1), lowBits);
    const CodeWord& distanceWord = words.distances[distance >> lowBits];
    WriteBits(writer, distanceWord.streamBits, distanceWord.length);
    const LengthCode lengthCode = SplitLength(set, token.length);
    const CodeWord& lengthWord = words.lengths[lengthCode.symbol];
    WriteBits(writer, lengthWord.streamBits, lengthWord.length);
    // The extra byte follows whenever symbol 63 is used, even when it is 0, since the symbol alone
    // stands for 256 lengths.
    if (lengthCode.symbol == 63) WriteBits(writer, lengthCode.extra, 8);
  }
  return FinishBits(writer);
}

}  // namespace morvex
