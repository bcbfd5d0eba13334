// code_tables.h: the built-in Shannon-Fano codes of the Implode method as constant data: the
// seven tree descriptions, the base and extra-bit tables, the mask table and the lookup widths,
// and the expansion of a description into code lengths. Building decode tables is left to
// decode_table.h, choosing a set for an entry to explode.h.
#pragma once

#include <array>
#include <cstdint>

#include "explode/explode_types.h"

namespace morvex {

// A tree description: byte 0 is the number N of run bytes that follow (the count itself, not
// the count minus one); each run byte gives the lengths of a run of symbols:
//   bits 7-4  number of symbols in the run minus 1 (1 to 16 symbols)
//   bits 3-0  code length of those symbols minus 1 (1 to 16 bits)
// The runs cover the symbols in order from symbol 0.
inline constexpr uint8_t kTextLiteralTree[99] = {
    0x62, 0x0A, 0x7B, 0x07, 0x06, 0x1B, 0x06, 0xBB, 0x0C, 0x4B, 0x03, 0x09, 0x07, 0x0B, 0x09,
    0x0B, 0x09, 0x07, 0x16, 0x07, 0x08, 0x06, 0x05, 0x06, 0x07, 0x06, 0x05, 0x36, 0x07, 0x16,
    0x17, 0x0B, 0x0A, 0x06, 0x08, 0x0A, 0x0B, 0x05, 0x06, 0x15, 0x04, 0x06, 0x17, 0x05, 0x0A,
    0x08, 0x05, 0x06, 0x15, 0x06, 0x0A, 0x25, 0x06, 0x08, 0x07, 0x18, 0x0A, 0x07, 0x0A, 0x08,
    0x0B, 0x07, 0x0B, 0x04, 0x25, 0x04, 0x25, 0x04, 0x0A, 0x06, 0x04, 0x05, 0x14, 0x05, 0x09,
    0x34, 0x07, 0x06, 0x17, 0x09, 0x1A, 0x2B, 0xFC, 0xFC, 0xFC, 0xFB, 0xFB, 0xFB, 0x0C, 0x0B,
    0x2C, 0x0B, 0x2C, 0x0B, 0x3C, 0x0B, 0x2C, 0x2B, 0xAC};
inline constexpr uint8_t kTextLengthTree[14] = {0x0D, 0x01, 0x22, 0x23, 0x14, 0x15, 0x36,
                                                0x37, 0x68, 0x89, 0x9A, 0xDB, 0x3C, 0x05};
inline constexpr uint8_t kTextDistanceTree[8] = {0x07, 0x12, 0x23, 0x14, 0xE5, 0xF6, 0x96, 0xF7};
inline constexpr uint8_t kShortTextLengthTree[15] = {0x0E, 0x02, 0x01, 0x12, 0x23, 0x14, 0x15, 0x36,
                                                     0x37, 0x68, 0x89, 0x9A, 0xDB, 0x3C, 0x05};
inline constexpr uint8_t kShortTextDistanceTree[8] = {0x07, 0x12, 0x13, 0x44,
                                                      0xC5, 0xF6, 0x96, 0xF7};
inline constexpr uint8_t kBinaryLengthTree[17] = {0x10, 0x00, 0x12, 0x03, 0x24, 0x15,
                                                  0x36, 0x27, 0x38, 0x39, 0x6A, 0x7B,
                                                  0x4C, 0x9D, 0x6E, 0x1F, 0x09};
inline constexpr uint8_t kBinaryDistanceTree[8] = {0x07, 0x01, 0x13, 0x34, 0xE5, 0xF6, 0x96, 0xF7};

inline constexpr uint32_t kLiteralSymbols = 256;
inline constexpr uint32_t kLengthSymbols = 64;
inline constexpr uint32_t kDistanceSymbols = 64;
inline constexpr uint32_t kMaxCodeLength = 16;

// Lookup widths: the bits that index the first level of each kind of decode table.
inline constexpr uint32_t kLiteralLookupBits = 9;
inline constexpr uint32_t kLengthLookupBits = 7;
inline constexpr uint32_t kDistanceLookupBits = 7;

namespace code_tables_detail {
template <int kFirst, int kStep, int kLastExtra>
constexpr std::array<uint16_t, 64> MakeTable() {
  std::array<uint16_t, 64> table{};
  for (int i = 0; i < 64; ++i) table[i] = static_cast<uint16_t>(kFirst + kStep * i);
  if (kLastExtra != 0) table[63] = kLastExtra;
  return table;
}
constexpr std::array<uint16_t, 17> MakeMaskTable() {
  std::array<uint16_t, 17> table{};
  for (int i = 0; i <= 16; ++i) table[i] = static_cast<uint16_t>((1u << i) - 1);
  return table;
}
}  // namespace code_tables_detail

// Base values and extra-bit counts, indexed by the decoded length or distance symbol.
inline constexpr std::array<uint16_t, 64> kLengthBase2 = code_tables_detail::MakeTable<2, 1, 0>();
inline constexpr std::array<uint16_t, 64> kLengthBase3 = code_tables_detail::MakeTable<3, 1, 0>();
inline constexpr std::array<uint16_t, 64> kExtraBitsTable =
    code_tables_detail::MakeTable<0, 0, 8>();
inline constexpr std::array<uint16_t, 64> kDistanceBase64 =
    code_tables_detail::MakeTable<1, 64, 0>();
inline constexpr std::array<uint16_t, 64> kDistanceBase128 =
    code_tables_detail::MakeTable<1, 128, 0>();

// Entry i is 2^i - 1: takes the low i bits of the bit buffer.
inline constexpr std::array<uint16_t, 17> kMaskTable = code_tables_detail::MakeMaskTable();

// Fills `lengths` (room for `symbolCount` entries) from `description`. Never writes past
// `symbolCount`: a run that would pass it is not written.
// Returns 0 when the runs cover exactly `symbolCount` symbols, 4 when they cover more or fewer.
[[nodiscard]] constexpr int ExpandTreeDescription(uint8_t* lengths, uint32_t symbolCount,
                                                  const uint8_t* description) {
  const uint32_t runCount = description[0];
  uint32_t position = 0;
  for (uint32_t run = 1; run <= runCount; ++run) {
    const uint32_t count = (description[run] >> 4) + 1u;
    const uint8_t length = static_cast<uint8_t>((description[run] & 15) + 1);
    if (position + count > symbolCount) return 4;
    for (uint32_t i = 0; i < count; ++i) lengths[position + i] = length;
    position += count;
  }
  return position == symbolCount ? 0 : 4;
}

// The lengths of the seven descriptions, expanded once at compile time: what
// ExpandTreeDescription makes of them (each covers exactly its symbol count).
template <uint32_t kSymbolCount>
constexpr std::array<uint8_t, kSymbolCount> ExpandedLengths(const uint8_t* description) {
  std::array<uint8_t, kSymbolCount> lengths{};
  (void)ExpandTreeDescription(lengths.data(), kSymbolCount, description);
  return lengths;
}
inline constexpr auto kTextLiteralLengths = ExpandedLengths<kLiteralSymbols>(kTextLiteralTree);
inline constexpr auto kTextLengthLengths = ExpandedLengths<kLengthSymbols>(kTextLengthTree);
inline constexpr auto kTextDistanceLengths = ExpandedLengths<kDistanceSymbols>(kTextDistanceTree);
inline constexpr auto kShortTextLengthLengths =
    ExpandedLengths<kLengthSymbols>(kShortTextLengthTree);
inline constexpr auto kShortTextDistanceLengths =
    ExpandedLengths<kDistanceSymbols>(kShortTextDistanceTree);
inline constexpr auto kBinaryLengthLengths = ExpandedLengths<kLengthSymbols>(kBinaryLengthTree);
inline constexpr auto kBinaryDistanceLengths =
    ExpandedLengths<kDistanceSymbols>(kBinaryDistanceTree);

// What a table set is made of. The literal description is null in the two sets whose literals
// are 8 plain bits.
struct TableSetCodes {
  const uint8_t* literalTree;
  const uint8_t* lengthTree;
  const uint8_t* distanceTree;
  const uint16_t* lengthBase;
  const uint16_t* distanceBase;
  uint32_t distanceLowBits;  // plain bits in front of the distance code: 7 or 6
  // The descriptions' expanded lengths (null with the literal description).
  const uint8_t* literalLengths;
  const uint8_t* lengthLengths;
  const uint8_t* distanceLengths;
};

[[nodiscard]] constexpr TableSetCodes CodesOf(TableSet set) {
  switch (set) {
    case TableSet::LongText:
      return {kTextLiteralTree,           kTextLengthTree,           kTextDistanceTree,
              kLengthBase3.data(),        kDistanceBase128.data(),   7,
              kTextLiteralLengths.data(), kTextLengthLengths.data(), kTextDistanceLengths.data()};
    case TableSet::ShortText:
      return {nullptr,
              kShortTextLengthTree,
              kShortTextDistanceTree,
              kLengthBase2.data(),
              kDistanceBase64.data(),
              6,
              nullptr,
              kShortTextLengthLengths.data(),
              kShortTextDistanceLengths.data()};
    case TableSet::Binary:
      break;
  }
  return {nullptr,
          kBinaryLengthTree,
          kBinaryDistanceTree,
          kLengthBase2.data(),
          kDistanceBase64.data(),
          6,
          nullptr,
          kBinaryLengthLengths.data(),
          kBinaryDistanceLengths.data()};
}

}  // namespace morvex
