// tape_file.cc: the .tap and .tzx readers and the BASIC file maker.
#include "trdos/tape_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/format.h"

namespace morvex {
namespace {

constexpr uint8_t kHeaderFlag = 0x00;
constexpr uint8_t kDataFlag = 0xFF;
constexpr uint32_t kHeaderBlockSize = 19;  // flag, 17 header bytes, check byte
constexpr uint8_t kProgram = 0;
constexpr uint8_t kBytes = 3;
constexpr uint16_t kNoAutostart = 0x8000;  // a Program header's line from this on: none

constexpr char kTzxSignature[] = "ZXTape!\x1A";
constexpr std::size_t kTzxHeaderSize = 10;  // the signature and the version
constexpr uint8_t kTzxStandardBlock = 0x10;

// One block of the tape: its bytes from the flag to the check byte.
struct TapeBlock {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  uint32_t number = 0;  // counted from 1, as a tape lister counts
};

bool CheckByteMatches(const TapeBlock& block) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < block.size; ++i) sum ^= block.bytes[i];
  return sum == 0;
}

std::string BlockText(const TapeBlock& block) { return "block " + std::to_string(block.number); }

uint32_t Little24(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16);
}

// Length of the body of a .tzx block of kind `id` that follows its id byte at `body`, with
// `left` bytes there; false for a kind this reader does not know or a block cut short.
bool TzxBodySize(uint8_t id, const uint8_t* body, std::size_t left, std::size_t& size) {
  auto need = [&](std::size_t fixed) { return left >= fixed; };
  switch (id) {
    case 0x11:
      if (!need(0x12)) return false;
      size = 0x12 + Little24(body + 0x0F);
      break;
    case 0x12:
      size = 4;
      break;
    case 0x13:
      if (!need(1)) return false;
      size = 1 + 2 * std::size_t{body[0]};
      break;
    case 0x14:
      if (!need(0x0A)) return false;
      size = 0x0A + Little24(body + 0x07);
      break;
    case 0x15:
      if (!need(0x08)) return false;
      size = 0x08 + Little24(body + 0x05);
      break;
    case 0x18:
    case 0x19:
    case 0x2A:
    case 0x2B:
      if (!need(4)) return false;
      size = 4 + std::size_t{ReadLittle32(body)};
      break;
    case 0x20:
    case 0x23:
    case 0x24:
      size = 2;
      break;
    case 0x21:
    case 0x30:
      if (!need(1)) return false;
      size = 1 + std::size_t{body[0]};
      break;
    case 0x22:
    case 0x25:
    case 0x27:
      size = 0;
      break;
    case 0x26:
      if (!need(2)) return false;
      size = 2 + 2 * std::size_t{ReadLittle16(body)};
      break;
    case 0x28:
    case 0x32:
      if (!need(2)) return false;
      size = 2 + std::size_t{ReadLittle16(body)};
      break;
    case 0x31:
      if (!need(2)) return false;
      size = 2 + std::size_t{body[1]};
      break;
    case 0x33:
      if (!need(1)) return false;
      size = 1 + 3 * std::size_t{body[0]};
      break;
    case 0x35:
      if (!need(0x14)) return false;
      size = 0x14 + std::size_t{ReadLittle32(body + 0x10)};
      break;
    case 0x5A:
      size = 9;
      break;
    default:
      return false;
  }
  return size <= left;
}

// Cuts the tape into its standard blocks. Returns kTrdosOk or the reader's error.
int SplitBlocks(const uint8_t* bytes, std::size_t size, bool tzx, std::vector<TapeBlock>& blocks,
                TapeNotes& notes) {
  std::size_t offset = 0;
  uint32_t number = 0;
  if (tzx) {
    if (size < kTzxHeaderSize || !HasTzxSignature(bytes, size)) return kTzxNoSignature;
    offset = kTzxHeaderSize;
  }
  while (offset < size) {
    ++number;
    if (tzx && bytes[offset] != kTzxStandardBlock) {
      const uint8_t id = bytes[offset];
      std::size_t body = 0;
      if (!TzxBodySize(id, bytes + offset + 1, size - offset - 1, body)) {
        return size - offset - 1 > 0 && (id < 0x10 || id > 0x5A) ? kTzxUnknownBlock
                                                                 : kTapeTruncated;
      }
      if (id == 0x11 || id == 0x14 || id == 0x15 || id == 0x18 || id == 0x19) {
        char kind[8];
        std::snprintf(kind, sizeof kind, "0x%02X", id);
        notes.push_back("block " + std::to_string(number) + ": a .tzx block of kind " + kind +
                        ", not standard-speed data; skipped");
      }
      offset += 1 + body;
      continue;
    }
    if (tzx) offset += 3;  // the id and the pause after the block
    if (size - std::min(size, offset) < 2) return kTapeTruncated;
    const uint32_t length = ReadLittle16(bytes + offset);
    offset += 2;
    if (size - offset < length) return kTapeTruncated;
    if (length == 0) {
      notes.push_back("block " + std::to_string(number) + ": an empty block; skipped");
      continue;
    }
    blocks.push_back(TapeBlock{bytes + offset, length, number});
    offset += length;
  }
  return kTrdosOk;
}

}  // namespace

bool IsTapFile(const uint8_t* bytes, std::size_t size) {
  std::size_t offset = 0;
  bool first = true;
  while (offset < size) {
    if (size - offset < 2) return false;
    const std::size_t length = bytes[offset] | (bytes[offset + 1] << 8);
    if (length < 2 || length > size - offset - 2) return false;
    if (first) {
      uint8_t check = 0;
      for (std::size_t at = offset + 2; at < offset + 2 + length; ++at) check ^= bytes[at];
      if (check != 0) return false;
      first = false;
    }
    offset += 2 + length;
  }
  return !first;
}

TrdosFile MakeBasicFile(const std::array<uint8_t, kTrdosNameSize>& name, const uint8_t* bytes,
                        uint32_t size, uint32_t programLength, int autostart) {
  TrdosFile file;
  file.name = name;
  file.type = 'B';
  file.start = static_cast<uint16_t>(size);
  file.length = static_cast<uint16_t>(programLength);
  const uint32_t total = size + kBasicTrailerSize;
  file.sectors = static_cast<uint8_t>((total + kSectorSize - 1) / kSectorSize);
  file.data.assign(std::size_t{file.sectors} * kSectorSize, 0);
  if (size > 0) std::memcpy(file.data.data(), bytes, size);
  if (autostart >= 0) {
    file.data[size] = kAutostartMarker[0];
    file.data[size + 1] = kAutostartMarker[1];
    StoreLittle16(file.data.data() + size + 2, static_cast<uint16_t>(autostart));
  }
  return file;
}

bool HasTzxSignature(const uint8_t* bytes, std::size_t size) {
  return size >= 8 && std::memcmp(bytes, kTzxSignature, 8) == 0;
}

int ReadTapeFiles(const uint8_t* bytes, std::size_t size, bool tzx, bool ignoreChecksum,
                  std::vector<TrdosFile>& files, TapeNotes& notes) {
  std::vector<TapeBlock> blocks;
  TapeNotes found;
  const int split = SplitBlocks(bytes, size, tzx, blocks, found);
  if (split != kTrdosOk) return split;
  for (const TapeBlock& block : blocks) {
    if (!ignoreChecksum && !CheckByteMatches(block)) return kTapeBadChecksum;
  }
  std::vector<TrdosFile> read;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const TapeBlock& block = blocks[i];
    const bool header = block.bytes[0] == kHeaderFlag && block.size == kHeaderBlockSize;
    if (!header) {
      found.push_back(BlockText(block) + ": a block without a header before it; skipped");
      continue;
    }
    const uint8_t kind = block.bytes[1];
    const bool paired =
        i + 1 < blocks.size() && blocks[i + 1].bytes[0] == kDataFlag && blocks[i + 1].size >= 2;
    if (!paired) {
      found.push_back(BlockText(block) + ": a header without its data block; skipped");
      continue;
    }
    const TapeBlock& data = blocks[++i];
    const uint8_t* payload = data.bytes + 1;
    const uint32_t payloadSize = data.size - 2;  // without the flag and the check byte
    const uint16_t declared = ReadLittle16(block.bytes + 12);
    const uint16_t parameter1 = ReadLittle16(block.bytes + 14);
    const uint16_t parameter2 = ReadLittle16(block.bytes + 16);
    std::array<uint8_t, kTrdosNameSize> name;
    std::copy_n(block.bytes + 2, name.size(), name.begin());
    const uint32_t length = std::min<uint32_t>(declared, payloadSize);
    if (kind == kProgram) {
      if (length + kBasicTrailerSize > kMaxFileBytes) return kTapeFileTooLarge;
      const int autostart = parameter1 >= kNoAutostart ? -1 : parameter1;
      read.push_back(
          MakeBasicFile(name, payload, length, std::min<uint32_t>(parameter2, length), autostart));
    } else if (kind == kBytes) {
      if (length > kMaxFileBytes) return kTapeFileTooLarge;
      TrdosFile file;
      file.name = name;
      file.type = 'C';
      file.start = parameter1;
      file.length = static_cast<uint16_t>(length);
      file.sectors = static_cast<uint8_t>((length + kSectorSize - 1) / kSectorSize);
      file.data.assign(std::size_t{file.sectors} * kSectorSize, 0);
      if (length > 0) std::memcpy(file.data.data(), payload, length);
      read.push_back(std::move(file));
    } else {
      found.push_back(BlockText(block) + ": an array, which TR-DOS has no type for; skipped");
    }
  }
  for (TrdosFile& file : read) files.push_back(std::move(file));
  notes.insert(notes.end(), found.begin(), found.end());
  return kTrdosOk;
}

}  // namespace morvex
