// Tests of the entry check value against published CRC-32 check values.
#include "explode/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace morvex {
namespace {

std::vector<uint8_t> Bytes(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

TEST(EntryCrc, IsTheComplementOfTheCommonCrc32) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t jamcrc;
  };
  const Case cases[] = {
      {"nothing", {}, 0xFFFFFFFFu},
      {"check string 123456789", Bytes("123456789"), 0x340BC6D9u},  // ~0xCBF43926
      {"one zero byte", {0}, ~0xD202EF8Du},
      {"pangram", Bytes("The quick brown fox jumps over the lazy dog"), ~0x414FA339u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EntryCrc(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.jamcrc);
  }
}

TEST(CheckEntryCrc, PassesOnlyWithoutTheFinalComplement) {
  const std::vector<uint8_t> digits = Bytes("123456789");
  EXPECT_EQ(CheckEntryCrc(digits.data(), 9, 0x340BC6D9u), CrcCheck::Good);
  EXPECT_EQ(CheckEntryCrc(digits.data(), 9, 0xCBF43926u), CrcCheck::Bad);
}

TEST(CheckEntryCrc, EmptyEntryReadsNothingAndPassesWithAllOnes) {
  EXPECT_EQ(CheckEntryCrc(nullptr, 0, 0xFFFFFFFFu), CrcCheck::Good);
  EXPECT_EQ(CheckEntryCrc(nullptr, 0, 0), CrcCheck::Bad);
}

TEST(CheckEntryCrc, CoversExactlyTheUnpackedSize) {
  // Bytes after the unpacked size do not count: the check of the first 9 of 10 still passes.
  const std::vector<uint8_t> digits = Bytes("123456789X");
  EXPECT_EQ(CheckEntryCrc(digits.data(), 9, 0x340BC6D9u), CrcCheck::Good);
  EXPECT_EQ(CheckEntryCrc(digits.data(), 10, 0x340BC6D9u), CrcCheck::Bad);
}

}  // namespace
}  // namespace morvex
