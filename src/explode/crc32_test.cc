// Tests of the entry check value against published CRC-32 check values, and of each fast form
// against the per-byte reference at every length and alignment.
#include "explode/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "explode/reference_crc32.h"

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

// The forms this processor can run.
std::vector<CrcForm> Forms() {
  std::vector<CrcForm> forms = {CrcForm::Slices};
  if (CrcFoldAvailable()) forms.push_back(CrcForm::Fold);
  if (CrcWideFoldAvailable()) forms.push_back(CrcForm::WideFold);
  return forms;
}

TEST(CrcUpdate, EveryFormAgreesWithThePerByteTableAtEveryLengthAndAlignment) {
  std::mt19937 random(977);
  std::vector<uint8_t> bytes(1024 + 64);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  for (CrcForm form : Forms()) {
    SCOPED_TRACE(static_cast<int>(form));
    for (uint32_t offset = 0; offset < 16; ++offset) {
      for (uint32_t count = 0; count <= 1024; ++count) {
        const uint32_t start = static_cast<uint32_t>(random());
        ASSERT_EQ(CrcUpdate(form, start, bytes.data() + offset, count),
                  PlainCrcUpdate(start, bytes.data() + offset, count))
            << "offset " << offset << ", " << count << " bytes";
      }
    }
  }
}

TEST(CrcUpdate, EveryFormAgreesWithThePerByteTableOnWholeEntries) {
  // Whole entries of random, constant and nearly constant bytes, in heap blocks of exactly their
  // size so that a read past the end shows under the address sanitizer.
  std::mt19937 random(31);
  for (uint32_t count : {65280u, 65279u, 65217u, 4096u, 127u, 64u, 63u}) {
    for (int fill = 0; fill < 3; ++fill) {
      std::unique_ptr<uint8_t[]> bytes(new uint8_t[count]);
      for (uint32_t i = 0; i < count; ++i) {
        bytes[i] = fill == 0 ? static_cast<uint8_t>(random()) : fill == 1 ? 0xFF : 0;
      }
      if (fill == 2) bytes[count / 2] = 1;
      const uint32_t expected = PlainCrcUpdate(0xFFFFFFFFu, bytes.get(), count);
      for (CrcForm form : Forms()) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(form) << " " << count << " " << fill);
        EXPECT_EQ(CrcUpdate(form, 0xFFFFFFFFu, bytes.get(), count), expected);
      }
      EXPECT_EQ(EntryCrc(bytes.get(), count), expected);
    }
  }
}

}  // namespace
}  // namespace morvex
