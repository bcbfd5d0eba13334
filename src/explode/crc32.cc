// crc32.cc: the check value over an entry's bytes: a carry-less-multiply fold where the processor
// has one (on 256-bit registers where it can), sixteen table look-ups per 16 bytes otherwise, and
// the verdict of the check.
#include "explode/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#include "explode/processor_features.h"
#include "explode/reference_crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#define MORVEX_CRC_FOLD 1
#include <immintrin.h>
#else
#define MORVEX_CRC_FOLD 0
#endif

namespace morvex {

namespace {

// ---- Sixteen look-ups at a time ----
//
// Table k gives the register's change from a byte that has k more bytes after it in the block:
// the byte's entry of the plain table, taken on through k zero bytes.

using SliceTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr SliceTables MakeSliceTables() {
  SliceTables tables{};
  tables[0] = kCrc32Table;
  for (uint32_t k = 1; k < 16; ++k) {
    for (uint32_t n = 0; n < 256; ++n) {
      const uint32_t previous = tables[k - 1][n];
      tables[k][n] = (previous >> 8) ^ kCrc32Table[previous & 0xFF];
    }
  }
  return tables;
}

constexpr SliceTables kSliceTables = MakeSliceTables();

inline uint32_t LoadLittle32(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  return word;
}

uint32_t SliceUpdate(uint32_t crc, const uint8_t* bytes, uint32_t count) {
  const auto& t = kSliceTables;
  for (; count >= 16; count -= 16, bytes += 16) {
    const uint32_t w0 = LoadLittle32(bytes) ^ crc;
    const uint32_t w1 = LoadLittle32(bytes + 4);
    const uint32_t w2 = LoadLittle32(bytes + 8);
    const uint32_t w3 = LoadLittle32(bytes + 12);
    crc = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
          t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
          t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
          t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
  }
  return PlainCrcUpdate(crc, bytes, count);
}

#if MORVEX_CRC_FOLD

// ---- Folding with carry-less multiplies ----
//
// The bytes are taken as one long polynomial over GF(2), bit-reflected. Four 128-bit lanes run
// through the data 64 bytes at a time: each lane is multiplied by x^512 modulo the CRC polynomial
// (in two 64-bit halves, as x^(512+64) and x^512, both reduced) and the next 16 bytes are added.
// At the end the lanes fold into one by x^128, that one down to 64 and to 32 bits, and a Barrett
// reduction gives the register. The constants are those powers of x modulo the polynomial in
// reflected form, and for the reduction floor(x^64 / P) and P itself.

constexpr uint64_t kFold512Low = 0x154442BD4;   // x^(4*128+32) mod P, reflected, shifted by one
constexpr uint64_t kFold512High = 0x1C6E41596;  // x^(4*128-32) mod P
constexpr uint64_t kFold128Low = 0x1751997D0;   // x^(128+32) mod P
constexpr uint64_t kFold128High = 0x0CCAA009E;  // x^(128-32) mod P
constexpr uint64_t kFold64 = 0x163CD6124;       // x^64 mod P
// The wide fold's four 256-bit lanes hold eight 128-bit ones, each moved on by 8*128 bits.
constexpr uint64_t kFold1024Low = 0x1E88EF372;   // x^(8*128+32) mod P
constexpr uint64_t kFold1024High = 0x14A7FE880;  // x^(8*128-32) mod P
constexpr uint64_t kPolynomial = 0x1DB710641;    // P, reflected
constexpr uint64_t kBarrett = 0x1F7011641;       // floor(x^64 / P), reflected

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                       _mm_clmulepi64_si128(lane, constants, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load128(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("pclmul,sse4.1"))) uint32_t FoldOn(__m128i value, const uint8_t* bytes,
                                                         uint32_t count);

// Goes on from `crc` over `count` bytes, 64 or more.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldUpdate(uint32_t crc, const uint8_t* bytes,
                                                             uint32_t count) {
  const __m128i fold512 =
      _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
  const __m128i fold128 =
      _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));

  __m128i lane0 = _mm_xor_si128(Load128(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i lane1 = Load128(bytes + 16);
  __m128i lane2 = Load128(bytes + 32);
  __m128i lane3 = Load128(bytes + 48);
  bytes += 64;
  count -= 64;
  for (; count >= 64; count -= 64, bytes += 64) {
    lane0 = _mm_xor_si128(Fold(lane0, fold512), Load128(bytes));
    lane1 = _mm_xor_si128(Fold(lane1, fold512), Load128(bytes + 16));
    lane2 = _mm_xor_si128(Fold(lane2, fold512), Load128(bytes + 32));
    lane3 = _mm_xor_si128(Fold(lane3, fold512), Load128(bytes + 48));
  }
  __m128i value = _mm_xor_si128(Fold(lane0, fold128), lane1);
  value = _mm_xor_si128(Fold(value, fold128), lane2);
  value = _mm_xor_si128(Fold(value, fold128), lane3);
  return FoldOn(value, bytes, count);
}

// Goes on from one folded lane `value` over the `count` bytes after it, and gives the register.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldOn(__m128i value, const uint8_t* bytes,
                                                         uint32_t count) {
  const __m128i fold128 =
      _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
  const __m128i fold64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
  const __m128i reduction =
      _mm_set_epi64x(static_cast<long long>(kBarrett), static_cast<long long>(kPolynomial));
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  for (; count >= 16; count -= 16, bytes += 16) {
    value = _mm_xor_si128(Fold(value, fold128), Load128(bytes));
  }
  // 128 bits to 64, then to 32 bits above a 32-bit remainder, then the Barrett reduction.
  value = _mm_xor_si128(_mm_clmulepi64_si128(value, fold128, 0x10), _mm_srli_si128(value, 8));
  value = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(value, low32), fold64, 0x00),
                        _mm_srli_si128(value, 4));
  __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(value, low32), reduction, 0x10);
  quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), reduction, 0x00);
  const uint32_t crc = static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(value, quotient), 1));
  return SliceUpdate(crc, bytes, count);
}

__attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"))) inline __m256i Load256(
    const uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

__attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"))) inline __m256i Fold256(__m256i lane,
                                                                                __m256i constants) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(lane, constants, 0x00),
                          _mm256_clmulepi64_epi128(lane, constants, 0x11));
}

// Goes on from `crc` over `count` bytes, 256 or more: four 256-bit lanes through the data 128
// bytes at a time, then their eight 128-bit halves folded into one in the order of the bytes.
__attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"))) uint32_t WideFoldUpdate(
    uint32_t crc, const uint8_t* bytes, uint32_t count) {
  const __m256i fold1024 = _mm256_set_epi64x(
      static_cast<long long>(kFold1024High), static_cast<long long>(kFold1024Low),
      static_cast<long long>(kFold1024High), static_cast<long long>(kFold1024Low));
  const __m128i fold128 =
      _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
  __m256i lanes[4] = {_mm256_xor_si256(Load256(bytes), _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0,
                                                                        static_cast<int>(crc))),
                      Load256(bytes + 32), Load256(bytes + 64), Load256(bytes + 96)};
  bytes += 128;
  count -= 128;
  for (; count >= 128; count -= 128, bytes += 128) {
    for (uint32_t lane = 0; lane < 4; ++lane) {
      lanes[lane] = _mm256_xor_si256(Fold256(lanes[lane], fold1024), Load256(bytes + 32 * lane));
    }
  }
  __m128i value = _mm256_castsi256_si128(lanes[0]);
  value = _mm_xor_si128(Fold(value, fold128), _mm256_extracti128_si256(lanes[0], 1));
  for (uint32_t lane = 1; lane < 4; ++lane) {
    value = _mm_xor_si128(Fold(value, fold128), _mm256_castsi256_si128(lanes[lane]));
    value = _mm_xor_si128(Fold(value, fold128), _mm256_extracti128_si256(lanes[lane], 1));
  }
  return FoldOn(value, bytes, count);
}

#endif

}  // namespace

bool CrcWideFoldAvailable() {
#if MORVEX_CRC_FOLD
  return ProcessorHasWideCarryLessMultiply();
#else
  return false;
#endif
}

bool CrcFoldAvailable() {
#if MORVEX_CRC_FOLD
  return ProcessorHasCarryLessMultiply();
#else
  return false;
#endif
}

uint32_t CrcUpdate(CrcForm form, uint32_t crc, const uint8_t* bytes, uint32_t count) {
#if MORVEX_CRC_FOLD
  if (form == CrcForm::WideFold && count >= 256) return WideFoldUpdate(crc, bytes, count);
  if (form != CrcForm::Slices && count >= 64) return FoldUpdate(crc, bytes, count);
#else
  (void)form;
#endif
  return SliceUpdate(crc, bytes, count);
}

uint32_t EntryCrc(const uint8_t* bytes, uint32_t count) {
  // The processor's features are read afresh for every entry: a few loads, no state of our own.
  const CrcForm form = CrcWideFoldAvailable() ? CrcForm::WideFold
                       : CrcFoldAvailable()   ? CrcForm::Fold
                                              : CrcForm::Slices;
  return CrcUpdate(form, 0xFFFFFFFFu, bytes, count);
}

CrcCheck CheckEntryCrc(const uint8_t* bytes, uint32_t unpackedSize, uint32_t crc) {
  return EntryCrc(bytes, unpackedSize) == crc ? CrcCheck::Good : CrcCheck::Bad;
}

}  // namespace morvex
