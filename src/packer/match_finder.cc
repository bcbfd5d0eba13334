// match_finder.cc: hash-free chains over the exact two-byte keys.
#include "packer/match_finder.h"

#include <algorithm>
#include <cstring>

namespace morvex {
namespace {

constexpr uint32_t kKeys = 65536;

uint32_t KeyAt(const uint8_t* data, uint32_t position) {
  return uint32_t{data[position]} | (uint32_t{data[position + 1]} << 8);
}

// How many of the first `limit` bytes at `a` and `b` agree.
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) return length + static_cast<uint32_t>(__builtin_ctzll(x ^ y) / 8);
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

void Insert(MatchFinder& finder, uint32_t position) {
  finder.nextPosition = position + 1;
  if (position + 1 >= finder.size) return;  // the last byte has no two-byte key
  const uint32_t key = KeyAt(finder.data, position);
  finder.earlier[position] = finder.head[key];
  finder.head[key] = static_cast<int32_t>(position);
}

}  // namespace

void StartMatchFinder(MatchFinder& finder, const uint8_t* data, uint32_t size,
                      const MatchFinderLimits& limits) {
  finder.data = data;
  finder.size = size;
  finder.limits = limits;
  finder.nextPosition = 0;
  finder.head.assign(kKeys, -1);
  finder.earlier.assign(size, -1);
}

uint32_t FindMatches(MatchFinder& finder, uint32_t position, Match* matches) {
  const MatchFinderLimits& limits = finder.limits;
  const uint32_t available = std::min(limits.maxLength, finder.size - position);
  uint32_t count = 0;
  if (available >= limits.minLength && available >= 2) {
    const uint8_t* here = finder.data + position;
    const int64_t farthest = int64_t{position} - limits.maxDistance;
    uint32_t best = limits.minLength - 1;  // only longer matches are worth reporting
    uint32_t depth = limits.chainDepth;
    for (int32_t candidate = finder.head[KeyAt(finder.data, position)];
         candidate >= 0 && candidate >= farthest && depth > 0;
         candidate = finder.earlier[static_cast<uint32_t>(candidate)], --depth) {
      const uint8_t* there = finder.data + candidate;
      // A candidate can only be longer if it agrees at the byte that the best one missed.
      if (there[best] != here[best]) continue;
      const uint32_t length = CommonLength(there, here, available);
      if (length <= best) continue;
      best = length;
      matches[count++] = Match{static_cast<uint16_t>(length),
                               static_cast<uint16_t>(position - static_cast<uint32_t>(candidate))};
      if (length >= limits.niceLength || length == available) break;
    }
  }
  Insert(finder, position);
  return count;
}

void SkipPosition(MatchFinder& finder, uint32_t position) { Insert(finder, position); }

}  // namespace morvex
