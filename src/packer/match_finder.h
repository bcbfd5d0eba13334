// match_finder.h: finds the earlier occurrences of the bytes at each position of an entry
// within the window: for every length, the nearest match that reaches it. Keeps, for each
// two-byte key, a binary search tree of the earlier positions ordered by the bytes that follow
// them, newest at the root; knows nothing about costs or tokens.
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
  uint32_t searchDepth = 256;   // tree nodes looked at per position, at most
};

// The most matches FindMatches reports at one position: one per length.
inline constexpr uint32_t kMostMatches = 322;

// Search state over one entry's bytes; the vectors are kept from entry to entry.
struct MatchFinder {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  MatchFinderLimits limits;
  uint32_t nextPosition = 0;    // every position below it is in the trees
  std::vector<int32_t> root;    // per two-byte key: the newest position with it, or -1
  std::vector<int32_t> before;  // per position: the subtree of positions whose bytes sort lower
  std::vector<int32_t> after;   // per position: the subtree of positions whose bytes sort higher
};

// Prepares `finder` for the `size` bytes at `data`, with no position in the trees yet.
void StartMatchFinder(MatchFinder& finder, const uint8_t* data, uint32_t size,
                      const MatchFinderLimits& limits);

// Finds the matches at `position`, which must be finder.nextPosition, and puts the position in
// its tree. Writes to `matches` (room for kMostMatches) the matches of growing length, each the
// nearest of its length, none longer than the bytes left. Returns how many.
[[nodiscard]] uint32_t FindMatches(MatchFinder& finder, uint32_t position, Match* matches);

// Puts `position` (finder.nextPosition) in its tree without reporting matches.
void SkipPosition(MatchFinder& finder, uint32_t position);

}  // namespace morvex
