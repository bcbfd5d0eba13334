// parser.cc: the optimal and greedy parses.
#include "packer/parser.h"

#include <algorithm>
#include <limits>

namespace morvex {
namespace {

constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();

MatchFinderLimits FinderLimits(const CostModel& model, const ParseLimits& limits) {
  MatchFinderLimits finder;
  finder.maxDistance = model.maxDistance;
  finder.minLength = model.minLength;
  finder.maxLength = model.maxLength;
  finder.searchDepth = limits.searchDepth;
  return finder;
}

Token LiteralToken(uint8_t byte) {
  Token token;
  token.literal = byte;
  return token;
}

Token MatchToken(const Match& match) {
  Token token;
  token.length = match.length;
  token.distance = match.distance;
  return token;
}

// Forward shortest path: cost[p] is the fewest bits that produce the first p bytes. From each
// reached position a literal and, for every length the finder offers, the nearest match of that
// length are tried. Lengths between two offered matches use the longer one's distance, which is
// the nearest that reaches them; a nearer distance never costs more.
uint32_t ParseOptimal(ParseWorkspace& workspace, const CostModel& model, const ParseLimits& limits,
                      const uint8_t* data, uint32_t size, std::vector<Token>& tokens) {
  std::vector<uint32_t>& cost = workspace.cost;
  std::vector<Match>& step = workspace.step;
  cost.assign(size + 1, kUnreached);
  step.assign(size + 1, Match{});
  cost[0] = 0;
  MatchFinder& finder = workspace.finder;
  StartMatchFinder(finder, data, size, FinderLimits(model, limits));
  Match matches[kMostMatches];
  uint32_t position = 0;
  while (position < size) {
    const uint32_t here = cost[position];
    const uint32_t literal = here + model.literal[data[position]];
    if (literal < cost[position + 1]) {
      cost[position + 1] = literal;
      step[position + 1] = Match{};
    }
    const uint32_t count = FindMatches(finder, position, matches);
    uint32_t length = model.minLength;
    for (uint32_t i = 0; i < count; ++i) {
      const Match& match = matches[i];
      const int32_t base =
          static_cast<int32_t>(here) + model.distance[(match.distance - 1u) >> model.distanceShift];
      for (; length <= match.length; ++length) {
        const auto bits = static_cast<uint32_t>(base + model.length[length]);
        if (bits < cost[position + length]) {
          cost[position + length] = bits;
          step[position + length] = Match{static_cast<uint16_t>(length), match.distance};
        }
      }
    }
    ++position;
  }
  tokens.clear();
  for (uint32_t at = size; at > 0;) {
    const Match& last = step[at];
    if (last.length == 0) {
      tokens.push_back(LiteralToken(data[at - 1]));
      at -= 1;
    } else {
      tokens.push_back(MatchToken(last));
      at -= last.length;
    }
  }
  std::reverse(tokens.begin(), tokens.end());
  return cost[size];
}

// At each position the longest match (the nearest of that length), when it costs no more than
// its bytes as literals; else a literal.
uint32_t ParseGreedy(ParseWorkspace& workspace, const CostModel& model, const ParseLimits& limits,
                     const uint8_t* data, uint32_t size, std::vector<Token>& tokens) {
  MatchFinder& finder = workspace.finder;
  StartMatchFinder(finder, data, size, FinderLimits(model, limits));
  Match matches[kMostMatches];
  tokens.clear();
  uint32_t bits = 0;
  uint32_t position = 0;
  while (position < size) {
    const uint32_t count = FindMatches(finder, position, matches);
    if (count > 0) {
      const Match& longest = matches[count - 1];
      const uint32_t matchBits = MatchBits(model, longest.distance, longest.length);
      uint32_t literalBits = 0;
      for (uint32_t i = 0; i < longest.length; ++i)
        literalBits += model.literal[data[position + i]];
      if (matchBits <= literalBits) {
        tokens.push_back(MatchToken(longest));
        bits += matchBits;
        const uint32_t end = position + longest.length;
        while (++position < end) SkipPosition(finder, position);
        continue;
      }
    }
    tokens.push_back(LiteralToken(data[position]));
    bits += model.literal[data[position]];
    ++position;
  }
  return bits;
}

}  // namespace

uint32_t ParseEntry(ParseWorkspace& workspace, const CostModel& model, ParseMode mode,
                    const ParseLimits& limits, const uint8_t* data, uint32_t size,
                    std::vector<Token>& tokens) {
  if (mode == ParseMode::Greedy) return ParseGreedy(workspace, model, limits, data, size, tokens);
  return ParseOptimal(workspace, model, limits, data, size, tokens);
}

uint32_t TokenBits(const CostModel& model, const std::vector<Token>& tokens) {
  uint32_t bits = 0;
  for (const Token& token : tokens) {
    bits += token.length == 0 ? model.literal[token.literal]
                              : MatchBits(model, token.distance, token.length);
  }
  return bits;
}

}  // namespace morvex
