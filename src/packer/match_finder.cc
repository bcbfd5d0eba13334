// match_finder.cc: binary trees over the positions of each two-byte key.
//
// Every new position becomes the root of its key's tree; the old tree is split around it into
// the positions whose following bytes sort lower and those that sort higher. So every node is
// newer than the nodes below it, and the path from the root to where the new position sorts
// passes, for every length L, the newest position that agrees with it in L bytes: the nearest
// match of each length is met on the way down.
#include "packer/match_finder.h"

#include <algorithm>
#include <cstring>

namespace morvex {
namespace {

constexpr uint32_t kKeys = 65536;

uint32_t KeyAt(const uint8_t* data, uint32_t position) {
  return uint32_t{data[position]} | (uint32_t{data[position + 1]} << 8);
}

// How many of the first `limit` bytes at `a` and `b` agree, counting from `from` on (the
// bytes before it are known to agree).
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t limit) {
  uint32_t length = from;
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

// Inserts `position` as the root of its tree and, when `matches` is set, reports the matches
// met on the way. Returns how many were reported.
uint32_t Insert(MatchFinder& finder, uint32_t position, Match* matches) {
  finder.nextPosition = position + 1;
  const uint32_t available = std::min(finder.limits.maxLength, finder.size - position);
  if (available < 2) return 0;  // no two-byte key: never a match, never in a tree
  const uint8_t* data = finder.data;
  const uint8_t* here = data + position;
  const uint32_t key = KeyAt(data, position);
  int32_t candidate = finder.root[key];
  finder.root[key] = static_cast<int32_t>(position);
  // Where the next lower and the next higher node are to be attached, and how many bytes the
  // lowest of the higher nodes and the highest of the lower nodes are known to share with here.
  int32_t* lowerSlot = &finder.before[position];
  int32_t* higherSlot = &finder.after[position];
  uint32_t lowerLength = 0;
  uint32_t higherLength = 0;
  const int64_t farthest = int64_t{position} - finder.limits.maxDistance;
  uint32_t best = finder.limits.minLength - 1;
  uint32_t count = 0;
  for (uint32_t depth = finder.limits.searchDepth;; --depth) {
    if (candidate < 0 || candidate < farthest || depth == 0) {
      *lowerSlot = -1;
      *higherSlot = -1;
      return count;
    }
    const auto node = static_cast<uint32_t>(candidate);
    const uint8_t* there = data + node;
    const uint32_t length =
        CommonLength(there, here, std::min(lowerLength, higherLength), available);
    if (length > best) {
      best = length;
      if (matches != nullptr) {
        matches[count++] =
            Match{static_cast<uint16_t>(length), static_cast<uint16_t>(position - node)};
      }
    }
    if (length == available) {
      // The node agrees in every byte that counts: the new position, nearer, takes its place.
      *lowerSlot = finder.before[node];
      *higherSlot = finder.after[node];
      return count;
    }
    if (there[length] < here[length]) {
      *lowerSlot = candidate;
      lowerSlot = &finder.after[node];
      candidate = *lowerSlot;
      lowerLength = length;
    } else {
      *higherSlot = candidate;
      higherSlot = &finder.before[node];
      candidate = *higherSlot;
      higherLength = length;
    }
  }
}

}  // namespace

void StartMatchFinder(MatchFinder& finder, const uint8_t* data, uint32_t size,
                      const MatchFinderLimits& limits) {
  finder.data = data;
  finder.size = size;
  finder.limits = limits;
  finder.nextPosition = 0;
  finder.root.assign(kKeys, -1);
  finder.before.assign(size, -1);
  finder.after.assign(size, -1);
}

uint32_t FindMatches(MatchFinder& finder, uint32_t position, Match* matches) {
  return Insert(finder, position, matches);
}

void SkipPosition(MatchFinder& finder, uint32_t position) { Insert(finder, position, nullptr); }

}  // namespace morvex
