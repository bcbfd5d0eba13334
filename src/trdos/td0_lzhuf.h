// td0_lzhuf.h: the "advanced compression" of TeleDisk 2.x images: LZ77 over a 4096-byte window
// whose literals and match lengths share one adaptive Huffman code, and whose match distances
// have a fixed code for their upper six bits. This file owns the model (the code tree and how it
// adapts, the distance code) and the expander; the image layout around it is td0_image.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

inline constexpr uint32_t kLzhufWindowSize = 4096;
inline constexpr uint32_t kLzhufLongestMatch = 60;
inline constexpr uint32_t kLzhufShortestMatch = 3;  // shorter repeats are sent as literals
// Symbols 0 to 255 are literal bytes; 256 + k is a match of kLzhufShortestMatch + k bytes.
inline constexpr uint32_t kLzhufSymbols = 256 + kLzhufLongestMatch - kLzhufShortestMatch + 1;
inline constexpr uint32_t kLzhufNodes = 2 * kLzhufSymbols - 1;
inline constexpr uint32_t kLzhufRoot = kLzhufNodes - 1;
// The window starts as blanks, and the first byte goes in at this place.
inline constexpr uint8_t kLzhufWindowFill = 0x20;
inline constexpr uint32_t kLzhufFirstPlace = kLzhufWindowSize - kLzhufLongestMatch;

// The adaptive code tree. Nodes are kept in order of frequency; `child[n]` is the first of a
// node's two children (the second follows it) or, at a leaf, kLzhufNodes + its symbol; the
// leaves' parents are at parent[kLzhufNodes + symbol]. Both sides start it alike and update it
// after each symbol, so the code follows the data.
struct LzhufTree {
  std::array<uint16_t, kLzhufNodes + 1> frequency{};
  std::array<uint16_t, kLzhufNodes + kLzhufSymbols> parent{};
  std::array<uint16_t, kLzhufNodes> child{};
};

// Sets every symbol's frequency to 1 and builds the tree over them.
void StartLzhufTree(LzhufTree& tree);

// Counts one more `symbol` and reorders the tree (halving every count when the root's reaches
// 0x8000).
void UpdateLzhufTree(LzhufTree& tree, uint32_t symbol);

// The fixed code of a distance's upper six bits: its length in bits (3 to 8) and its bits,
// left-aligned in the byte. The lower six bits follow as they are.
[[nodiscard]] uint32_t LzhufDistanceCodeLength(uint32_t upper);
[[nodiscard]] uint8_t LzhufDistanceCode(uint32_t upper);

// Expands `size` bytes of compressed data into `out` (replacing what it held), until the data
// end: a code that would need bits past the last byte ends it. Returns false, with `out` holding
// `limit` bytes, when the output would grow past `limit` bytes.
[[nodiscard]] bool ExpandLzhuf(const uint8_t* bytes, std::size_t size, std::size_t limit,
                               std::vector<uint8_t>& out);

}  // namespace morvex
