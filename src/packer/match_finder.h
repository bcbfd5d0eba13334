// match_finder.h: finds the earlier occurrences of the bytes at each position of an entry
// within the window: for every length, the nearest match that reaches it. Chains of earlier
// positions keyed by the first two bytes; knows nothing about costs or tokens.
#pragma once

#include <cstdint>
#include <vector>

namespace morvex {

// A candidate: `length` bytes at `position` equal those `distance` bytes before it.
struct Match {
  uint16_t length = 0;
  uint16_t distance = 0;
};

struct MatchFinderLimits {
  uint32_t maxDistance = 4096;  // window: the farthest a match may reach back
  uint32_t minLength = 2;       // shorter matches are not reported
  uint32_t maxLength = 320;     // longer matches are reported at this length
  uint32_t chainDepth = 256;    // earlier positions looked at per position, at most
  uint32_t niceLength = 320;    // a match this long ends the search at once
};

// The most matches FindMatches reports at one position: one per length.
inline constexpr uint32_t kMostMatches = 322;

// Search state over one entry's bytes; the vectors are kept from entry to entry.
struct MatchFinder {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  MatchFinderLimits limits;
  uint32_t nextPosition = 0;     // every position below it is on the chains
  std::vector<int32_t> head;     // per two-byte key: the latest position with it, or -1
  std::vector<int32_t> earlier;  // per position: the previous position with the same key, or -1
};

// Prepares `finder` for the `size` bytes at `data`, with no position on the chains yet.
void StartMatchFinder(MatchFinder& finder, const uint8_t* data, uint32_t size,
                      const MatchFinderLimits& limits);

// Finds the matches at `position`, which must be finder.nextPosition, and puts the position on
// the chains. Writes to `matches` (room for kMostMatches) the matches of growing length, each the
// nearest of its length among those looked at, none longer than the bytes left. Returns how many.
[[nodiscard]] uint32_t FindMatches(MatchFinder& finder, uint32_t position, Match* matches);

// Puts `position` (finder.nextPosition) on the chains without searching.
void SkipPosition(MatchFinder& finder, uint32_t position);

}  // namespace morvex
