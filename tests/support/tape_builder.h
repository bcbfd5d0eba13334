// tape_builder.h: tapes made in code for the tests: .tap blocks with their flag and check
// byte, header blocks of the two file kinds, and .tzx files that wrap blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

// A .tap block: its 2-byte length, `flag`, `bytes` and the check byte (XOR of all before it);
// `checkByteError` is XORed into the check byte to break it.
std::vector<uint8_t> TapBlock(uint8_t flag, const std::vector<uint8_t>& bytes,
                              uint8_t checkByteError = 0);

// The 17 bytes of a header: kind (0 Program, 3 Bytes), the name blank-filled to 10, the data
// length and the two parameters.
std::vector<uint8_t> TapeHeader(uint8_t kind, const std::string& name, uint16_t length,
                                uint16_t parameter1, uint16_t parameter2);

// A Program (autostart line `line`, 32768 for none; `programLength` without the variables) and
// its data block; a Bytes file at `start` and its data block.
std::vector<uint8_t> TapeProgram(const std::string& name, const std::vector<uint8_t>& bytes,
                                 uint16_t line, uint16_t programLength);
std::vector<uint8_t> TapeBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                               uint16_t start);

// A .tzx file of version 1.20 whose blocks are the given .tap blocks, each as a standard-speed
// block (0x10) with a pause of 1000 ms, and the `extra` bytes of other blocks after them.
std::vector<uint8_t> TzxOf(const std::vector<uint8_t>& tapBlocks,
                           const std::vector<uint8_t>& extra = {});

}  // namespace morvex::testing
