// parser.h: turns an entry's bytes into the tokens of one table set: the optimal parse, a
// shortest path over the positions with the exact bit costs of the fixed codes, or a greedy
// one. Leaves the bit stream to the token encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "implode/token_encoder.h"
#include "packer/cost_model.h"
#include "packer/match_finder.h"

namespace morvex {

enum class ParseMode { Optimal, Greedy };

// How hard the match finder looks.
struct ParseLimits {
  uint32_t searchDepth = 256;  // tree nodes looked at per position
};

// The parser's buffers, kept from entry to entry so that many small entries cost no allocation.
struct ParseWorkspace {
  MatchFinder finder;
  std::vector<uint32_t> cost;  // per position: the fewest bits that reach it
  std::vector<Match> step;     // per position: the token that ends there (length 0: a literal)
};

// Parses the `size` bytes at `data` for the table set of `model` into `tokens` (replaced).
// Returns the number of bits that EncodeTokens will write for them.
[[nodiscard]] uint32_t ParseEntry(ParseWorkspace& workspace, const CostModel& model, ParseMode mode,
                                  const ParseLimits& limits, const uint8_t* data, uint32_t size,
                                  std::vector<Token>& tokens);

// The bits of `tokens` in the table set of `model`.
[[nodiscard]] uint32_t TokenBits(const CostModel& model, const std::vector<Token>& tokens);

}  // namespace morvex
