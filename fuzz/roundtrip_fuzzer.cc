// roundtrip_fuzzer.cc: whatever goes through the encoder comes back through the explode decoder
// byte for byte, in every table set, from the tests' greedy matcher and from the packer's
// parser in both its modes (whose bit counts must also be the encoder's).
//
// Input layout:
//   byte 0  bits 0-1  table set: 0 binary, 1 short text, 2 long text, 3 all three
//           bit 2     the rest is a token program (below), else plain data to be packed
//           bit 3     plain data of up to 4096 bytes also goes through the packer's parser
//   rest    plain data: parsed for each set by the greedy matcher and by the packer's optimal
//           and greedy parser (cut below 5632 bytes for short text, repeated up to 5632 for
//           long text, cut at 65280);
//           a token program: per token a byte b, then for b < 128 a literal byte, else two
//           16-bit little-endian numbers that give the match's length and distance (taken into
//           the set's ranges); matches may reach before the start of the output
// The packed bytes sit at the start of the input buffer; what follows them there must not
// matter, so each stream is decoded once with zeros and once with 0xFF bytes after it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "explode/crc32.h"
#include "explode/explode.h"
#include "fuzz_check.h"
#include "implode/token_encoder.h"
#include "packer/cost_model.h"
#include "packer/parser.h"
#include "platform/memory_host.h"
#include "platform/platform.h"
#include "support/token_fixture.h"

namespace morvex::fuzz {
namespace {

constexpr uint32_t kLongTextThreshold = 5632;

uint8_t FlagsOf(TableSet set) { return set == TableSet::Binary ? 0 : 1; }

std::vector<Token> ReadTokenProgram(TableSet set, const uint8_t* data, std::size_t size) {
  const uint32_t minLength = MinMatchLength(set);
  const uint32_t maxLength = MaxMatchLength(set);
  const uint32_t limit = set == TableSet::ShortText ? kLongTextThreshold - 1 : kEntryBufferSize;
  std::vector<Token> tokens;
  uint32_t total = 0;
  std::size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    Token token;
    if (op < 0x80) {
      if (at >= size) break;
      token = Token{0, 0, data[at++]};
    } else {
      if (at + 4 > size) break;
      const uint32_t length = data[at] | (data[at + 1] << 8);
      const uint32_t distance = data[at + 2] | (data[at + 3] << 8);
      at += 4;
      token.length = static_cast<uint16_t>(minLength + length % (maxLength - minLength + 1));
      token.distance = static_cast<uint16_t>(1 + distance % MaxDistance(set));
    }
    const uint32_t produced = token.length == 0 ? 1 : token.length;
    if (total + produced > limit) break;
    tokens.push_back(token);
    total += produced;
  }
  // The long-text set is only chosen from 5632 bytes on: run on with repeats of the last byte.
  while (set == TableSet::LongText && total < kLongTextThreshold) {
    tokens.push_back(Token{1, static_cast<uint16_t>(maxLength), 0});
    total += maxLength;
  }
  return tokens;
}

std::vector<uint8_t> DataFor(TableSet set, const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> out(data, data + size);
  if (set == TableSet::ShortText && out.size() >= kLongTextThreshold) {
    out.resize(kLongTextThreshold - 1);
  }
  if (set == TableSet::LongText) {
    if (out.empty()) out.push_back(0);
    for (std::size_t i = 0; out.size() < kLongTextThreshold; ++i) out.push_back(out[i]);
  }
  if (out.size() > kEntryBufferSize) out.resize(kEntryBufferSize);
  return out;
}

void CheckRoundTrip(TableSet set, const std::vector<Token>& tokens,
                    const std::vector<uint8_t>& expected) {
  const std::vector<uint8_t> packed = EncodeTokens(set, tokens);
  // Incompressible data can grow past the input buffer; the packer stores such entries.
  if (packed.size() > kEntryBufferSize) return;
  const auto unpackedSize = static_cast<uint32_t>(expected.size());
  MORVEX_FUZZ_CHECK(ChooseTableSet(FlagsOf(set), unpackedSize) == set, "the set fits the size");
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    auto input = std::make_unique<uint8_t[]>(kEntryBufferSize);
    std::memset(input.get(), fill, kEntryBufferSize);
    if (!packed.empty()) std::memcpy(input.get(), packed.data(), packed.size());
    auto output = std::make_unique<uint8_t[]>(kEntryBufferSize);
    auto state = std::make_unique<ExplodeState>();
    MemoryHost host;
    const DecodeResult result =
        ExplodeEntry(*state, host, FlagsOf(set), unpackedSize, input.get(), output.get());
    MORVEX_FUZZ_CHECK(result == DecodeResult::Finished, "a packed stream decodes");
    MORVEX_FUZZ_CHECK(host.liveBlocks == 0, "every table block is given back");
    MORVEX_FUZZ_CHECK(state->outputCount >= unpackedSize, "every byte comes out");
    MORVEX_FUZZ_CHECK(
        unpackedSize == 0 || std::memcmp(output.get(), expected.data(), unpackedSize) == 0,
        "the bytes come back as they went in");
    MORVEX_FUZZ_CHECK(CheckEntryCrc(output.get(), unpackedSize,
                                    EntryCrc(expected.data(), unpackedSize)) == CrcCheck::Good,
                      "the CRC of the bytes that went in passes");
  }
}

// The packer's parses of `plain` in both modes: each spells out the data, costs what the encoder
// writes, and round-trips; the optimal one is never larger than the greedy one.
void CheckParses(TableSet set, const std::vector<uint8_t>& plain) {
  CostModel model;
  BuildCostModel(model, set);
  ParseWorkspace workspace;
  uint32_t bits[2] = {0, 0};
  for (const ParseMode mode : {ParseMode::Optimal, ParseMode::Greedy}) {
    std::vector<Token> tokens;
    // A shallow search keeps the fuzzer fast; the parse's rules do not depend on the depth.
    const uint32_t parsed = ParseEntry(workspace, model, mode, ParseLimits{16}, plain.data(),
                                       static_cast<uint32_t>(plain.size()), tokens);
    MORVEX_FUZZ_CHECK(testing::ModelOutput(tokens) == plain, "the parse spells out the data");
    MORVEX_FUZZ_CHECK(parsed == TokenBits(model, tokens), "the parse's bits are its tokens'");
    MORVEX_FUZZ_CHECK(EncodeTokens(set, tokens).size() == (parsed + 7) / 8,
                      "the parse's bits are what the encoder writes");
    bits[mode == ParseMode::Optimal ? 0 : 1] = parsed;
    CheckRoundTrip(set, tokens, plain);
  }
  MORVEX_FUZZ_CHECK(bits[0] <= bits[1], "the optimal parse is no larger than the greedy one");
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  using namespace morvex::fuzz;
  if (size < 1) return 0;
  const uint8_t choice = data[0] & 3;
  const bool tokenProgram = (data[0] & 4) != 0;
  const uint8_t* rest = data + 1;
  const std::size_t restSize = size - 1;
  std::vector<TableSet> sets;
  if (choice == 0 || choice == 3) sets.push_back(TableSet::Binary);
  if (choice == 1 || choice == 3) sets.push_back(TableSet::ShortText);
  if (choice == 2 || choice == 3) sets.push_back(TableSet::LongText);
  for (const TableSet set : sets) {
    if (tokenProgram) {
      const std::vector<Token> tokens = ReadTokenProgram(set, rest, restSize);
      std::vector<uint8_t> expected = testing::ModelOutput(tokens);
      // A last match may run on past the size wanted; the size is what the tokens produce.
      CheckRoundTrip(set, tokens, expected);
    } else {
      const std::vector<uint8_t> plain = DataFor(set, rest, restSize);
      const std::vector<Token> tokens = testing::GreedyTokens(set, plain);
      MORVEX_FUZZ_CHECK(testing::ModelOutput(tokens) == plain, "the matcher's tokens hold");
      CheckRoundTrip(set, tokens, plain);
      // Parsing is the slow part: kept to short entries (pack_fuzzer parses long ones).
      if ((data[0] & 8) != 0 && plain.size() <= 4096) CheckParses(set, plain);
    }
  }
  return 0;
}
