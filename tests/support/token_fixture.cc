// token_fixture.cc: token lists, their plain model and the decoder runner.
#include "support/token_fixture.h"

#include <algorithm>
#include <cstring>

namespace morvex::testing {

std::vector<uint8_t> ModelOutput(const std::vector<Token>& tokens) {
  std::vector<uint8_t> out;
  for (const Token& token : tokens) {
    if (token.length == 0) {
      out.push_back(token.literal);
      continue;
    }
    for (uint32_t i = 0; i < token.length; ++i) {
      const long from = static_cast<long>(out.size()) - token.distance;
      out.push_back(from < 0 ? 0 : out[static_cast<size_t>(from)]);
    }
  }
  return out;
}

std::vector<Token> GreedyTokens(TableSet set, const std::vector<uint8_t>& data) {
  const size_t minLength = MinMatchLength(set);
  const size_t maxLength = MaxMatchLength(set);
  const size_t maxDistance = MaxDistance(set);
  std::vector<Token> tokens;
  // Last position of each 3-byte hash, with a chain of earlier ones.
  std::vector<long> head(1 << 16, -1);
  std::vector<long> previous(data.size(), -1);
  auto hash = [&](size_t at) {
    return ((data[at] << 8) ^ (data[at + 1] << 4) ^ data[at + 2]) & 0xFFFF;
  };
  size_t at = 0;
  auto insert = [&](size_t where) {
    if (where + 2 < data.size()) {
      previous[where] = head[hash(where)];
      head[hash(where)] = static_cast<long>(where);
    }
  };
  while (at < data.size()) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (at + 2 < data.size()) {
      int steps = 0;
      for (long candidate = head[hash(at)]; candidate >= 0 && steps < 64;
           candidate = previous[static_cast<size_t>(candidate)], ++steps) {
        const size_t distance = at - static_cast<size_t>(candidate);
        if (distance > maxDistance) break;
        size_t length = 0;
        while (length < maxLength && at + length < data.size() &&
               data[static_cast<size_t>(candidate) + length] == data[at + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= minLength && bestLength >= 3) {
      tokens.push_back(
          Match(static_cast<uint16_t>(bestDistance), static_cast<uint16_t>(bestLength)));
      for (size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      tokens.push_back(Literal(data[at]));
      insert(at);
      ++at;
    }
  }
  return tokens;
}

std::vector<uint8_t> SeededBytes(uint32_t seed, size_t count, uint32_t alphabet) {
  std::vector<uint8_t> bytes(count);
  uint32_t state = seed;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>((state >> 16) % alphabet);
  }
  return bytes;
}

uint8_t FlagsFor(TableSet set) { return set == TableSet::Binary ? 0 : 1; }

ExplodeRun RunExplode(const std::vector<uint8_t>& packed, uint8_t flags, uint32_t unpackedSize,
                      Host& host, ExplodeState* state, uint8_t fill, uint8_t outputFill) {
  std::unique_ptr<uint8_t[]> input(new uint8_t[kEntryBufferSize]);
  std::unique_ptr<uint8_t[]> output(new uint8_t[kEntryBufferSize]);
  std::memset(input.get(), fill, kEntryBufferSize);
  if (!packed.empty()) {
    std::memcpy(input.get(), packed.data(), std::min<size_t>(packed.size(), kEntryBufferSize));
  }
  std::memset(output.get(), outputFill, kEntryBufferSize);
  std::unique_ptr<ExplodeState> own;
  if (state == nullptr) {
    own = std::make_unique<ExplodeState>();
    state = own.get();
  }
  ExplodeRun run;
  run.result = ExplodeEntry(*state, host, flags, unpackedSize, input.get(), output.get());
  run.outputCount = state->outputCount;
  run.inputPosition = state->inputPosition;
  run.output.assign(output.get(), output.get() + kEntryBufferSize);
  return run;
}

}  // namespace morvex::testing
