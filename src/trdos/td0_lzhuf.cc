// td0_lzhuf.cc: the adaptive code tree, the distance code and the expander.
#include "trdos/td0_lzhuf.h"

#include <algorithm>

namespace morvex {
namespace {

constexpr uint16_t kFrequencyLimit = 0x8000;

// The distance code: how many of the 64 upper values have a code of 3, 4, ... 8 bits. The codes
// are canonical: each length's values follow the shorter ones, in order.
constexpr uint32_t kDistanceValuesOfLength[6] = {1, 3, 8, 12, 24, 16};

// Halves every leaf's count and rebuilds the inner nodes over them, in frequency order.
void RebuildLzhufTree(LzhufTree& tree) {
  uint32_t leaves = 0;
  for (uint32_t node = 0; node < kLzhufNodes; ++node) {
    if (tree.child[node] >= kLzhufNodes) {
      tree.frequency[leaves] = static_cast<uint16_t>((tree.frequency[node] + 1) / 2);
      tree.child[leaves] = tree.child[node];
      ++leaves;
    }
  }
  for (uint32_t first = 0, node = kLzhufSymbols; node < kLzhufNodes; first += 2, ++node) {
    const uint16_t frequency =
        static_cast<uint16_t>(tree.frequency[first] + tree.frequency[first + 1]);
    // The new node goes after every node of a frequency no greater, moving later ones up.
    uint32_t place = node;
    while (place > 0 && frequency < tree.frequency[place - 1]) --place;
    std::copy_backward(tree.frequency.begin() + place, tree.frequency.begin() + node,
                       tree.frequency.begin() + node + 1);
    std::copy_backward(tree.child.begin() + place, tree.child.begin() + node,
                       tree.child.begin() + node + 1);
    tree.frequency[place] = frequency;
    tree.child[place] = static_cast<uint16_t>(first);
  }
  for (uint32_t node = 0; node < kLzhufNodes; ++node) {
    const uint32_t child = tree.child[node];
    tree.parent[child] = static_cast<uint16_t>(node);
    if (child < kLzhufNodes) tree.parent[child + 1] = static_cast<uint16_t>(node);
  }
}

// Reads the data's bits, most significant first; past the end it reports running out.
struct BitReader {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t bit = 0;
  bool ranOut = false;

  uint32_t Bit() {
    if (bit >= size * 8) {
      ranOut = true;
      return 0;
    }
    const uint32_t value = (bytes[bit / 8] >> (7 - bit % 8)) & 1;
    ++bit;
    return value;
  }
  uint32_t Bits(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) value = (value << 1) | Bit();
    return value;
  }
};

// The distance's upper six bits from the first eight bits of its code, and the code's length.
struct DistanceDecode {
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> length{};
};

constexpr DistanceDecode MakeDistanceDecode() {
  DistanceDecode decode;
  uint32_t upper = 0;
  uint32_t byte = 0;
  for (uint32_t group = 0; group < 6; ++group) {
    const uint32_t length = 3 + group;
    for (uint32_t value = 0; value < kDistanceValuesOfLength[group]; ++value, ++upper) {
      // A code of `length` bits stands for every byte that begins with it.
      for (uint32_t fill = 0; fill < (1u << (8 - length)); ++fill, ++byte) {
        decode.upper[byte] = static_cast<uint8_t>(upper);
        decode.length[byte] = static_cast<uint8_t>(length);
      }
    }
  }
  return decode;
}

constexpr DistanceDecode kDistanceDecode = MakeDistanceDecode();

}  // namespace

void StartLzhufTree(LzhufTree& tree) {
  for (uint32_t symbol = 0; symbol < kLzhufSymbols; ++symbol) {
    tree.frequency[symbol] = 1;
    tree.child[symbol] = static_cast<uint16_t>(symbol + kLzhufNodes);
    tree.parent[symbol + kLzhufNodes] = static_cast<uint16_t>(symbol);
  }
  for (uint32_t first = 0, node = kLzhufSymbols; node <= kLzhufRoot; first += 2, ++node) {
    tree.frequency[node] = static_cast<uint16_t>(tree.frequency[first] + tree.frequency[first + 1]);
    tree.child[node] = static_cast<uint16_t>(first);
    tree.parent[first] = tree.parent[first + 1] = static_cast<uint16_t>(node);
  }
  tree.frequency[kLzhufNodes] = 0xFFFF;  // a sentinel above every count
  tree.parent[kLzhufRoot] = 0;
}

void UpdateLzhufTree(LzhufTree& tree, uint32_t symbol) {
  if (tree.frequency[kLzhufRoot] == kFrequencyLimit) RebuildLzhufTree(tree);
  uint32_t node = tree.parent[symbol + kLzhufNodes];
  do {
    const uint16_t frequency = ++tree.frequency[node];
    // When the node now outweighs the next, it trades places with the last node it outweighs,
    // so that the order by frequency holds.
    if (frequency > tree.frequency[node + 1]) {
      uint32_t last = node + 1;
      while (frequency > tree.frequency[last + 1]) ++last;
      tree.frequency[node] = tree.frequency[last];
      tree.frequency[last] = frequency;
      const uint32_t moving = tree.child[node];
      tree.parent[moving] = static_cast<uint16_t>(last);
      if (moving < kLzhufNodes) tree.parent[moving + 1] = static_cast<uint16_t>(last);
      const uint32_t other = tree.child[last];
      tree.child[last] = static_cast<uint16_t>(moving);
      tree.parent[other] = static_cast<uint16_t>(node);
      if (other < kLzhufNodes) tree.parent[other + 1] = static_cast<uint16_t>(node);
      tree.child[node] = static_cast<uint16_t>(other);
      node = last;
    }
    node = tree.parent[node];
  } while (node != 0);
}

uint32_t LzhufDistanceCodeLength(uint32_t upper) {
  uint32_t first = 0;
  for (uint32_t group = 0; group < 6; ++group) {
    first += kDistanceValuesOfLength[group];
    if (upper < first) return 3 + group;
  }
  return 8;
}

uint8_t LzhufDistanceCode(uint32_t upper) {
  // Canonical: the code of a value is the first code of its length plus its rank there.
  uint32_t code = 0;
  uint32_t first = 0;
  for (uint32_t group = 0; group < 6; ++group) {
    const uint32_t count = kDistanceValuesOfLength[group];
    if (upper < first + count) {
      code += upper - first;
      return static_cast<uint8_t>(code << (8 - (3 + group)));
    }
    code = (code + count) << 1;
    first += count;
  }
  return 0xFF;
}

bool ExpandLzhuf(const uint8_t* bytes, std::size_t size, std::size_t limit,
                 std::vector<uint8_t>& out) {
  out.clear();
  LzhufTree tree;
  StartLzhufTree(tree);
  std::array<uint8_t, kLzhufWindowSize> window;
  window.fill(kLzhufWindowFill);
  uint32_t place = kLzhufFirstPlace;
  BitReader reader{bytes, size};
  const auto put = [&](uint8_t byte) {
    window[place] = byte;
    place = (place + 1) % kLzhufWindowSize;
    out.push_back(byte);
  };
  for (;;) {
    uint32_t node = tree.child[kLzhufRoot];
    while (node < kLzhufNodes) node = tree.child[node + reader.Bit()];
    if (reader.ranOut) return true;
    const uint32_t symbol = node - kLzhufNodes;
    UpdateLzhufTree(tree, symbol);
    if (symbol < 256) {
      if (out.size() == limit) return false;
      put(static_cast<uint8_t>(symbol));
      continue;
    }
    const uint32_t first = reader.Bits(8);
    const uint32_t rest = reader.Bits(kDistanceDecode.length[first] - 2u);
    if (reader.ranOut) return true;
    // The eight bits read and the rest hold the code, then the lower six bits.
    const uint32_t all = (first << (kDistanceDecode.length[first] - 2u)) | rest;
    const uint32_t distance = (uint32_t{kDistanceDecode.upper[first]} << 6) | (all & 0x3F);
    uint32_t from = (place - distance - 1) % kLzhufWindowSize;
    const uint32_t length = symbol - 256 + kLzhufShortestMatch;
    for (uint32_t i = 0; i < length; ++i) {
      if (out.size() == limit) return false;
      put(window[from]);
      from = (from + 1) % kLzhufWindowSize;
    }
  }
}

}  // namespace morvex
