// cost_model.cc: tabulates the token encoder's costs.
#include "packer/cost_model.h"

namespace morvex {

void BuildCostModel(CostModel& model, TableSet set) {
  model.set = set;
  model.minLength = MinMatchLength(set);
  model.maxLength = MaxMatchLength(set);
  model.maxDistance = MaxDistance(set);
  model.distanceShift = model.maxDistance > 4096 ? 7 : 6;
  for (uint32_t byte = 0; byte < 256; ++byte) {
    model.literal[byte] = LiteralCost(set, static_cast<uint8_t>(byte));
  }
  // This cost is already in each entry of distance[], so it is taken off the lengths below:
  // length[minLength] becomes 0 and MatchBits counts it once.
  const auto shortest = static_cast<int32_t>(MatchCost(set, 1, model.minLength));
  model.length.fill(0);
  for (uint32_t length = model.minLength; length <= model.maxLength; ++length) {
    model.length[length] = static_cast<int32_t>(MatchCost(set, 1, length)) - shortest;
  }
  for (uint32_t slot = 0; slot < kDistanceSlots; ++slot) {
    // Slot 3 with shift 6 gives 193, the first distance that MatchBits sends back to it: (193 - 1)
    // >> 6 = 3.
    const uint32_t distance = (slot << model.distanceShift) + 1;
    model.distance[slot] = static_cast<int32_t>(MatchCost(set, distance, model.minLength));
  }
}

}  // namespace morvex
