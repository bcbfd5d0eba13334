// Tests of the SHA-1 against the published check values of FIPS 180.
#include "scan/entry_digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace morvex {
namespace {

std::string Hex(const Sha1Digest& digest) {
  std::string text;
  char pair[3];
  for (const uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

TEST(EntryDigest, Sha1MatchesPublishedValues) {
  struct Case {
    std::string data;
    const char* expected;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 20));
    // In a heap buffer of exactly its size, so that a read past it shows.
    const std::vector<uint8_t> bytes(c.data.begin(), c.data.end());
    Sha1Digest digest{};
    if (!ComputeSha1(bytes.data(), bytes.size(), digest)) {
      GTEST_SKIP() << "built without nettle: no SHA-1 (Debian package nettle-dev)";
    }
    EXPECT_EQ(Hex(digest), c.expected);
  }
}

}  // namespace
}  // namespace morvex
