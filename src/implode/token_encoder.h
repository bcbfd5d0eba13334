// token_encoder.h: the packing direction: turns a list of tokens (literal bytes and matches)
// into the packed bit stream that the explode decoder reads, for any of the three table sets.
#pragma once

#include <cstdint>
#include <vector>

#include "explode/explode.h"

namespace morvex {

// One step of the packed stream: a literal byte when `length` is 0, else a match that copies
// `length` bytes from `distance` bytes back.
struct Token {
  uint16_t distance = 0;  // 1 to 4096 (binary, short text) or 8192 (long text)
  uint16_t length = 0;    // 0 for a literal; 2 to 320, or 3 to 321 in the long-text set
  uint8_t literal = 0;
};

// Bits that a literal or match costs in a table set (exact, from the built-in code lengths).
[[nodiscard]] uint32_t LiteralCost(TableSet set, uint8_t literal);
[[nodiscard]] uint32_t MatchCost(TableSet set, uint32_t distance, uint32_t length);
[[nodiscard]] uint32_t MinMatchLength(TableSet set);  // 3 for long text, else 2
[[nodiscard]] uint32_t MaxMatchLength(TableSet set);  // 321 for long text, else 320
[[nodiscard]] uint32_t MaxDistance(TableSet set);     // 8192 for long text, else 4096

// Packs the tokens; the last byte is padded with zero bits and nothing follows it, so the
// result is ceil(bits / 8) bytes. Tokens out of range for the set are a programming error.
[[nodiscard]] std::vector<uint8_t> EncodeTokens(TableSet set, const std::vector<Token>& tokens);

}  // namespace morvex
