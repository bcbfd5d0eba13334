// tape_builder.cc: the tapes of tape_builder.h.
#include "support/tape_builder.h"

namespace morvex::testing {

std::vector<uint8_t> TapBlock(uint8_t flag, const std::vector<uint8_t>& bytes,
                              uint8_t checkByteError) {
  const std::size_t length = bytes.size() + 2;
  std::vector<uint8_t> block = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                flag};
  uint8_t check = flag;
  for (uint8_t byte : bytes) {
    block.push_back(byte);
    check ^= byte;
  }
  block.push_back(check ^ checkByteError);
  return block;
}

std::vector<uint8_t> TapeHeader(uint8_t kind, const std::string& name, uint16_t length,
                                uint16_t parameter1, uint16_t parameter2) {
  std::vector<uint8_t> header = {kind};
  for (std::size_t i = 0; i < 10; ++i) {
    header.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : ' ');
  }
  for (uint16_t value : {length, parameter1, parameter2}) {
    header.push_back(static_cast<uint8_t>(value));
    header.push_back(static_cast<uint8_t>(value >> 8));
  }
  return header;
}

std::vector<uint8_t> TapeProgram(const std::string& name, const std::vector<uint8_t>& bytes,
                                 uint16_t line, uint16_t programLength) {
  std::vector<uint8_t> tape =
      TapBlock(0x00, TapeHeader(0, name, static_cast<uint16_t>(bytes.size()), line, programLength));
  const std::vector<uint8_t> data = TapBlock(0xFF, bytes);
  tape.insert(tape.end(), data.begin(), data.end());
  return tape;
}

std::vector<uint8_t> TapeBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                               uint16_t start) {
  std::vector<uint8_t> tape =
      TapBlock(0x00, TapeHeader(3, name, static_cast<uint16_t>(bytes.size()), start, 32768));
  const std::vector<uint8_t> data = TapBlock(0xFF, bytes);
  tape.insert(tape.end(), data.begin(), data.end());
  return tape;
}

std::vector<uint8_t> TzxOf(const std::vector<uint8_t>& tapBlocks,
                           const std::vector<uint8_t>& extra) {
  std::vector<uint8_t> tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  for (std::size_t at = 0; at + 2 <= tapBlocks.size();) {
    const std::size_t length = tapBlocks[at] | (tapBlocks[at + 1] << 8);
    tzx.insert(tzx.end(), {0x10, 0xE8, 0x03});
    tzx.insert(tzx.end(), tapBlocks.begin() + static_cast<long>(at),
               tapBlocks.begin() + static_cast<long>(at + 2 + length));
    at += 2 + length;
  }
  tzx.insert(tzx.end(), extra.begin(), extra.end());
  return tzx;
}

}  // namespace morvex::testing
