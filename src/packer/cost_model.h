// cost_model.h: the exact cost in bits of every literal and match of one table set, laid out as
// tables for the parsers. The costs themselves come from the token encoder; this file only
// arranges them so that a match costs two table reads.
#pragma once

#include <array>
#include <cstdint>

#include "implode/token_encoder.h"

namespace morvex {

inline constexpr uint32_t kLongestMatch = 321;  // the longest match of any table set
inline constexpr uint32_t kDistanceSlots = 64;  // distance codes: one per 64 or 128 distances

// A match's cost splits into a part that depends only on its length and one that depends only on
// its distance code: MatchCost(d, L) = distance[(d - 1) >> distanceShift] + length[L].
struct CostModel {
  TableSet set = TableSet::Binary;
  uint32_t minLength = 2;
  uint32_t maxLength = 320;
  uint32_t maxDistance = 4096;
  uint32_t distanceShift = 6;           // distance low bits: 6, or 7 in the long-text set
  std::array<uint32_t, 256> literal{};  // LiteralCost of each byte
  std::array<int32_t, kLongestMatch + 1> length{};  // MatchCost(1, L) - MatchCost(1, minLength)
  std::array<int32_t, kDistanceSlots> distance{};   // MatchCost(first distance of slot, minLength)
};

// Fills `model` for `set` from LiteralCost and MatchCost.
void BuildCostModel(CostModel& model, TableSet set);

// The bits of a match of `length` bytes from `distance` bytes back.
[[nodiscard]] inline uint32_t MatchBits(const CostModel& model, uint32_t distance,
                                        uint32_t length) {
  return static_cast<uint32_t>(model.distance[(distance - 1) >> model.distanceShift] +
                               model.length[length]);
}

}  // namespace morvex
