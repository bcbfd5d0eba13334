// match_finder_test.cc: the tree match finder against a plain search of every distance: for
// every length, the nearest match that reaches it, within the window and the data's end.
#include "packer/match_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

// The nearest match of each length, by trying every distance, as the finder reports them:
// growing lengths, each the nearest distance that reaches it.
std::vector<Match> PlainMatches(const std::vector<uint8_t>& data, uint32_t position,
                                const MatchFinderLimits& limits) {
  // Lengths are cut both at maxLength and at the end of the data, as the finder cuts them:
  // position 2990 of 3000 bytes can match 10 bytes at most.
  const uint32_t available =
      std::min<uint32_t>(limits.maxLength, static_cast<uint32_t>(data.size()) - position);
  std::vector<Match> matches;
  // One below the shortest length to report, so with minLength 3 a match of 2 bytes does not count
  // as longer.
  uint32_t best = limits.minLength - 1;
  // Distances grow from 1, so the first to reach a length is the nearest; a farther one counts
  // only if it is longer.
  for (uint32_t distance = 1; distance <= limits.maxDistance && distance <= position; ++distance) {
    uint32_t length = 0;
    // The earlier bytes may overlap those being matched: in a run of one byte, distance 1 matches
    // on to the limit.
    while (length < available && data[position - distance + length] == data[position + length]) {
      ++length;
    }
    if (length > best && length >= 2) {
      best = length;
      matches.push_back(Match{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)});
    }
  }
  return matches;
}

// FindMatches also inserts the position it is asked about, so the loop must visit the positions in
// order from 0 without a gap.
void ExpectSameMatchesEverywhere(const std::vector<uint8_t>& bytes,
                                 const MatchFinderLimits& limits) {
  // A heap block of exactly the data's size, so that a look past its end is caught.
  const std::vector<uint8_t> data(bytes);
  MatchFinder finder;
  StartMatchFinder(finder, data.data(), static_cast<uint32_t>(data.size()), limits);
  Match found[kMostMatches];
  for (uint32_t position = 0; position < data.size(); ++position) {
    const uint32_t count = FindMatches(finder, position, found);
    const std::vector<Match> expected = PlainMatches(data, position, limits);
    // The counts are settled first, which keeps expected[i] below within its bounds.
    ASSERT_EQ(count, expected.size()) << "at " << position;
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(found[i].length, expected[i].length) << "at " << position << ", match " << i;
      ASSERT_EQ(found[i].distance, expected[i].distance) << "at " << position << ", match " << i;
    }
  }
}

std::vector<uint8_t> Runs(std::size_t size) {
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t> noise = testing::SeededBytes(5, size, 3);
  // Each round adds at least one byte, so i stays below size. A noise value of 2 makes a run of
  // 301 bytes.
  for (std::size_t i = 0; bytes.size() < size; ++i) {
    bytes.insert(bytes.end(), 1 + noise[i] * 150u, static_cast<uint8_t>(i % 2 == 0 ? 0 : noise[i]));
  }
  bytes.resize(size);
  return bytes;
}

TEST(MatchFinder, ReportsTheNearestMatchOfEveryLength) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    MatchFinderLimits limits;
  };
  // A search visits distinct positions inside the window, at most 8192 of them here, so a depth of
  // 100000 never cuts it short; PlainMatches has no such limit to compare with.
  const MatchFinderLimits binary{4096, 2, 320, 100000};
  const MatchFinderLimits longText{8192, 3, 321, 100000};
  const MatchFinderLimits smallWindow{100, 2, 40, 100000};
  const Case cases[] = {
      {"two symbols", testing::SeededBytes(1, 3000, 2), binary},
      {"four symbols, long-text limits", testing::SeededBytes(2, 4000, 4), longText},
      {"sixteen symbols", testing::SeededBytes(3, 3000, 16), binary},
      {"runs of zeros and other bytes", Runs(5000), binary},
      {"all one byte", std::vector<uint8_t>(1000, 0x41), binary},
      {"a small window and short matches", testing::SeededBytes(4, 3000, 3), smallWindow},
      {"machine code", testing::ReadTestData("zx/code-memoedit4.bin"), binary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameMatchesEverywhere(c.data, c.limits);
  }
}

TEST(MatchFinder, HandlesTheSmallestInputs) {
  const MatchFinderLimits binary{4096, 2, 320, 256};
  // With three equal bytes, position 1 matches 2 bytes at distance 1, while position 2 has one
  // byte left and so no key.
  for (std::size_t size = 0; size <= 3; ++size) {
    SCOPED_TRACE(size);
    ExpectSameMatchesEverywhere(std::vector<uint8_t>(size, 7), binary);
  }
}

TEST(MatchFinder, SkippedPositionsAreStillFound) {
  const std::string text = "abcdefgh-abcdefgh-abcdefgh";
  const std::vector<uint8_t> data(text.begin(), text.end());
  MatchFinder finder;
  StartMatchFinder(finder, data.data(), static_cast<uint32_t>(data.size()),
                   MatchFinderLimits{4096, 2, 320, 256});
  Match found[kMostMatches];
  // Positions 0 to 17 cover two copies of the word and their dashes; 18 starts the third.
  for (uint32_t position = 0; position < 18; ++position) SkipPosition(finder, position);
  const uint32_t count = FindMatches(finder, 18, found);
  ASSERT_GE(count, 1u);
  // Lengths grow, so the last match is the longest. Distance 18 would also give 8 bytes, but 9 is
  // nearer.
  EXPECT_EQ(found[count - 1].length, 8);  // "abcdefgh" up to the end
  EXPECT_EQ(found[count - 1].distance, 9);
}

}  // namespace
}  // namespace morvex
