// td0_writer.cc: the TeleDisk images and the compressor of td0_writer.h.
#include "support/td0_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive/format.h"
#include "trdos/td0_image.h"
#include "trdos/td0_lzhuf.h"

namespace morvex::testing {
namespace {

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t used = 8;  // bits used of the last byte

  void Bit(uint32_t bit) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if (bit != 0) bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80 >> used));
    ++used;
  }
  void Bits(uint32_t value, uint32_t count) {
    for (uint32_t i = count; i > 0; --i) Bit((value >> (i - 1)) & 1);
  }
};

// Sends `symbol` in the tree's current code (its bits from the root down) and updates the tree.
void PutSymbol(BitWriter& writer, LzhufTree& tree, uint32_t symbol) {
  std::vector<uint32_t> path;
  // The leaf's place among the nodes, then each node's place under its parent up to the root.
  for (uint32_t node = tree.parent[symbol + kLzhufNodes]; node != kLzhufRoot;) {
    const uint32_t parent = tree.parent[node];
    path.push_back(node - tree.child[parent]);
    node = parent;
  }
  for (auto bit = path.rbegin(); bit != path.rend(); ++bit) writer.Bit(*bit);
  UpdateLzhufTree(tree, symbol);
}

// The block of one sector's 256 bytes: its encoding byte, then its bytes. `turn` picks between
// the runs and the bytes as they are for a sector that is not one repeated pattern.
std::vector<uint8_t> BlockOf(const uint8_t* data, bool turn) {
  bool onePattern = true;
  for (std::size_t i = 2; i < kSectorSize; ++i) onePattern = onePattern && data[i] == data[i % 2];
  if (onePattern) return {1, kSectorSize / 2, 0, data[0], data[1]};
  if (!turn) {
    std::vector<uint8_t> block = {0};
    block.insert(block.end(), data, data + kSectorSize);
    return block;
  }
  // Runs: a 2-byte pattern repeated where one repeats at least three times, else literals.
  std::vector<uint8_t> block = {2};
  std::size_t at = 0;
  std::vector<uint8_t> literal;
  const auto flush = [&] {
    if (literal.empty()) return;
    block.push_back(0);
    block.push_back(static_cast<uint8_t>(literal.size()));
    block.insert(block.end(), literal.begin(), literal.end());
    literal.clear();
  };
  while (at < kSectorSize) {
    std::size_t count = 1;
    while (at + 2 * (count + 1) <= kSectorSize && count < 255 &&
           std::memcmp(data + at, data + at + 2 * count, 2) == 0) {
      ++count;
    }
    if (count >= 3 && at + 2 <= kSectorSize) {
      flush();
      block.insert(block.end(), {1, static_cast<uint8_t>(count), data[at], data[at + 1]});
      at += 2 * count;
    } else {
      literal.push_back(data[at++]);
      if (literal.size() == 255) flush();
    }
  }
  flush();
  return block;
}

std::array<uint8_t, 12> HeaderOf(const Td0Options& options, std::size_t volume) {
  std::array<uint8_t, 12> header = {static_cast<uint8_t>(options.advanced ? 't' : 'T'),
                                    static_cast<uint8_t>(options.advanced ? 'd' : 'D'),
                                    static_cast<uint8_t>(volume),  // volume
                                    0x5A,                          // the set's value
                                    options.version,
                                    0x00,  // 250 kbit/s
                                    0x03,  // a 3.5" drive
                                    static_cast<uint8_t>(options.comment != nullptr ? 0x80 : 0),
                                    0x00,   // every sector read
                                    0x02};  // sides
  StoreLittle16(header.data() + 10, TeleDiskCrc16(header.data(), 10));
  return header;
}

}  // namespace

std::vector<uint8_t> CompressLzhuf(const std::vector<uint8_t>& bytes) {
  LzhufTree tree;
  StartLzhufTree(tree);
  BitWriter writer;
  // Matches are found among the last few thousand bytes through chains of 3-byte prefixes.
  constexpr std::size_t kReach = 4000;
  constexpr std::size_t kChainSteps = 64;
  std::vector<int64_t> latest(1 << 16, -1);
  std::vector<int64_t> previous(bytes.size(), -1);
  const auto hashAt = [&](std::size_t at) {
    return ((bytes[at] << 8) ^ (bytes[at + 1] << 4) ^ bytes[at + 2]) & 0xFFFF;
  };
  const auto insert = [&](std::size_t at) {
    if (at + 2 >= bytes.size()) return;
    const std::size_t hash = hashAt(at);
    previous[at] = latest[hash];
    latest[hash] = static_cast<int64_t>(at);
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t bestLength = 0;
    std::size_t bestFrom = 0;
    if (at + 2 < bytes.size()) {
      int64_t candidate = latest[hashAt(at)];
      for (std::size_t step = 0; candidate >= 0 && step < kChainSteps; ++step) {
        const std::size_t from = static_cast<std::size_t>(candidate);
        if (at - from > kReach) break;
        std::size_t length = 0;
        while (length < kLzhufLongestMatch && at + length < bytes.size() &&
               bytes[from + length] == bytes[at + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestFrom = from;
        }
        candidate = previous[from];
      }
    }
    if (bestLength >= kLzhufShortestMatch) {
      PutSymbol(writer, tree, 256 + static_cast<uint32_t>(bestLength - kLzhufShortestMatch));
      const uint32_t distance = static_cast<uint32_t>(at - bestFrom - 1);
      const uint32_t upper = distance >> 6;
      writer.Bits(LzhufDistanceCode(upper) >> (8 - LzhufDistanceCodeLength(upper)),
                  LzhufDistanceCodeLength(upper));
      writer.Bits(distance & 0x3F, 6);
      for (std::size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      PutSymbol(writer, tree, bytes[at]);
      insert(at);
      ++at;
    }
  }
  return writer.bytes;
}

std::vector<std::vector<uint8_t>> Td0Of(const std::vector<uint8_t>& trd, const SectorPlan& plan,
                                        const Td0Options& options) {
  const std::size_t trackBytes = kPlanSectorsPerTrack * kSectorSize;
  const std::size_t cylinders =
      (trd.size() + kPlanSides * trackBytes - 1) / (kPlanSides * trackBytes);
  std::vector<uint8_t> stream;
  if (options.comment != nullptr) {
    const std::size_t length = std::strlen(options.comment) + 1;
    std::vector<uint8_t> comment(kTd0CommentHeaderSize, 0);
    StoreLittle16(comment.data() + 2, static_cast<uint16_t>(length));
    const uint8_t date[6] = {126, 11, 3, 15, 0, 0};  // 3 December 2026, 15:00:00
    std::memcpy(comment.data() + 4, date, 6);
    comment.insert(comment.end(), options.comment, options.comment + length);
    StoreLittle16(comment.data(), TeleDiskCrc16(comment.data() + 2, comment.size() - 2));
    stream.insert(stream.end(), comment.begin(), comment.end());
  }
  bool turn = false;
  for (std::size_t track = 0; track < cylinders * kPlanSides; ++track) {
    const uint8_t trackHeader[3] = {kPlanSectorsPerTrack, static_cast<uint8_t>(track / kPlanSides),
                                    static_cast<uint8_t>(track % kPlanSides)};
    stream.insert(stream.end(), trackHeader, trackHeader + 3);
    stream.push_back(static_cast<uint8_t>(TeleDiskCrc16(trackHeader, 3)));
    for (uint8_t number : kPlanSectorOrder) {
      const std::size_t logical = track * kPlanSectorsPerTrack + number - 1;
      uint8_t data[kSectorSize] = {};
      const std::size_t from = logical * kSectorSize;
      if (from < trd.size()) {
        std::memcpy(data, trd.data() + from, std::min<std::size_t>(kSectorSize, trd.size() - from));
      }
      const uint8_t flags = plan.IsMissing(logical) ? 0x20 : plan.IsDamaged(logical) ? 0x02 : 0;
      const uint8_t header[6] = {
          trackHeader[1], trackHeader[2],
          number,         1,
          flags,          static_cast<uint8_t>(TeleDiskCrc16(data, kSectorSize))};
      stream.insert(stream.end(), header, header + 6);
      if (plan.IsMissing(logical)) continue;
      const std::vector<uint8_t> block = BlockOf(data, turn);
      turn = !turn;
      stream.push_back(static_cast<uint8_t>(block.size()));
      stream.push_back(static_cast<uint8_t>(block.size() >> 8));
      stream.insert(stream.end(), block.begin(), block.end());
    }
  }
  stream.insert(stream.end(), {kTd0EndOfImage, 0, 0, 0});
  if (options.advanced) stream = CompressLzhuf(stream);
  std::vector<std::vector<uint8_t>> volumes;
  const std::size_t share = (stream.size() + options.volumes - 1) / options.volumes;
  for (std::size_t volume = 0; volume < options.volumes; ++volume) {
    const std::array<uint8_t, 12> header = HeaderOf(options, volume);
    std::vector<uint8_t> file(header.begin(), header.end());
    const std::size_t begin = std::min(stream.size(), volume * share);
    const std::size_t end = std::min(stream.size(), begin + share);
    file.insert(file.end(), stream.begin() + static_cast<std::ptrdiff_t>(begin),
                stream.begin() + static_cast<std::ptrdiff_t>(end));
    volumes.push_back(std::move(file));
  }
  return volumes;
}

}  // namespace morvex::testing
