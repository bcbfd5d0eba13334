// reference_explode_loop.h: the decoding loop in the plain form of the format's description: a
// 32-bit bit reader that fetches one byte whenever a request needs more bits than it holds, the
// decode tables of reference_decode_table.h, every step checked, the matches copied through the
// sliding window (sliding_window.h). It is the oracle that the direct loop (explode_loop.h) is
// tested against, sharing nothing with it, and it serves the entries that ask for more bytes
// than the output buffer holds, which only the window can give.
#pragma once

#include <cstdint>

#include "explode/explode_types.h"
#include "explode/reference_decode_table.h"
#include "platform/platform.h"

namespace morvex {

// The buffers and tables one loop works on. `input` and `output` are kEntryBufferSize bytes.
struct ExplodeStreams {
  const uint8_t* input;
  uint8_t* output;
  int32_t unpackedSize;
  const DecodeEntry* literalTable;  // null in the sets whose literals are 8 plain bits
  const DecodeEntry* lengthTable;
  const DecodeEntry* distanceTable;
  uint32_t literalBits;  // root widths as BuildDecodeTable returned them
  uint32_t lengthBits;
  uint32_t distanceBits;
};

// Decodes the long-text form: coded literals, 7 distance low bits. Goes on from
// `state.inputPosition`, writes from `state.outputCount` on.
// Returns Finished when `unpackedSize` bytes (or a few more, from a last long match) are out,
// InvalidCode when an invalid code was met (the window is then not flushed).
[[nodiscard]] DecodeResult ExplodeCodedLiterals(ExplodeState& state, const ExplodeStreams& streams);

// Decodes the short-text and binary form: literals as 8 plain bits, 6 distance low bits.
// Returns Finished or InvalidCode as ExplodeCodedLiterals.
[[nodiscard]] DecodeResult ExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams);

// The decode tables of one table set: literal (null in the sets whose literals are plain
// bytes), length and distance, with the root widths that the builder returned.
struct TableSetTables {
  DecodeTable tables[3] = {nullptr, nullptr, nullptr};
  uint32_t widths[3] = {0, 0, 0};
};

// Builds the tables of `set` in the order literal, length, distance, from the built-in codes.
// Returns Complete when all are built; else the first other result of BuildDecodeTable
// (Incomplete or OverSubscribed for a faulty code, NoMemory when the heap refused a table), with
// every table of the set already freed.
[[nodiscard]] BuildResult BuildTableSet(Host& host, TableSet set, TableSetTables& built);

// Frees the tables of a set, distance first.
void FreeTableSet(Host& host, TableSetTables& built);

// Decodes an entry of `set` with its decode tables, as the format's description does it: builds
// them, runs the loop of the set's form and frees them; returns what that gives.
[[nodiscard]] DecodeResult ExplodeWithDecodeTables(ExplodeState& state, Host& host, TableSet set,
                                                   int32_t unpackedSize, const uint8_t* input,
                                                   uint8_t* output);

}  // namespace morvex
