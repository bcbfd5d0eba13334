// token_fixture.h: packed entries written from token lists, a plain model of what they unpack
// to, and a run of the explode decoder over buffers of exactly the entry buffer's size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "explode/explode.h"
#include "implode/token_encoder.h"
#include "platform/platform.h"

namespace morvex::testing {

inline Token Literal(uint8_t byte) { return Token{0, 0, byte}; }
inline Token Match(uint16_t distance, uint16_t length) { return Token{distance, length, 0}; }

// What the tokens produce, worked out on a plain growing array: a byte before the start of the
// output reads as zero, and a last match is produced whole even past the unpacked size.
std::vector<uint8_t> ModelOutput(const std::vector<Token>& tokens);

// The tokens that a simple greedy matcher finds in `data` for a table set (deterministic; good
// enough to give every code a workout, not a packer).
std::vector<Token> GreedyTokens(TableSet set, const std::vector<uint8_t>& data);

// Pseudo-random bytes from a fixed seed: `alphabet` distinct values, with repeats.
std::vector<uint8_t> SeededBytes(uint32_t seed, size_t count, uint32_t alphabet = 256);

// The flags byte of an entry of `set` (the size decides between the two text sets).
uint8_t FlagsFor(TableSet set);

struct ExplodeRun {
  DecodeResult result = DecodeResult::NoMemory;  // until the decoder has run
  uint32_t outputCount = 0;
  uint32_t inputPosition = 0;
  std::vector<uint8_t> output;  // the whole output buffer, kEntryBufferSize bytes
};

// Decodes `packed` as an entry of `unpackedSize` bytes. The input buffer holds `packed` and
// then `fill` up to kEntryBufferSize bytes; the output buffer starts as all `outputFill`. Both
// are heap blocks of exactly kEntryBufferSize bytes. `state` is kept when given (else fresh).
ExplodeRun RunExplode(const std::vector<uint8_t>& packed, uint8_t flags, uint32_t unpackedSize,
                      Host& host, ExplodeState* state = nullptr, uint8_t fill = 0,
                      uint8_t outputFill = 0xA5);

}  // namespace morvex::testing
