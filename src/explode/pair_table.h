// pair_table.h: the match-head table of the direct loop's coded-literal form: one lookup gives a
// match's distance code and length code together, where both fit in its index. Built per entry
// from the packed distance and length tables of fast_table.h, which serve the matches it leaves
// out.
#pragma once

#include <cstdint>

namespace morvex {

// One slot, indexed by the stream bits after a match's flag and distance low bits:
//   bits 0-7    stream bits the match head takes: flag, low bits, distance and length codes (or,
//               where the pair is not here, flag, low bits and distance code)
//   bits 8-14   the length (its base value)
//   bit 15      not here: the codes do not both end within the index, or the length has extra
//               bits; bits 0-7 and 16-31 then give the distance code alone (every distance code
//               ends within the index), bits 8-14 are not to be used
//   bits 16-31  the distance's base value
inline constexpr uint32_t kPairBits = 11;
inline constexpr uint32_t kPairSlots = 1u << kPairBits;
inline constexpr uint32_t kPairElsewhere = 1u << 15;

// The memory of the match-head table also holds, after its slots, a literal table of the same
// form as fast_table.h's with a root of kPairLiteralBits, which the loop that reads the match
// heads takes its literals through: with the smaller root, more of the first-level cache is left
// to the match heads and to the output that the matches copy from.
inline constexpr uint32_t kPairLiteralBits = 11;
inline constexpr uint32_t kPairLiteralSlots = (1u << kPairLiteralBits) + 512;
inline constexpr uint32_t kPairTableSlots = kPairSlots + kPairLiteralSlots;

// Builds the match-head table into `slots` (kPairSlots of them) from the packed `distance` table
// (all root, as fast_table.h has it) and `length` table (root `lengthRootBits` wide, at least
// kPairBits - 1), for `lowBits` distance low bits.
void BuildPairTable(const uint32_t* distance, const uint32_t* length, uint32_t lengthRootBits,
                    uint32_t lowBits, uint32_t* slots);

}  // namespace morvex
