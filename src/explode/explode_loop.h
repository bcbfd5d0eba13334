// explode_loop.h: the fast decoding loop of the explode decoder: the bit reader, symbol lookup,
// match copies through the sliding window and the flushes into the output buffer. It works on
// tables built beforehand (decode_table.h) and never allocates; its plain form, the oracle it is
// tested against, lives in reference_explode_loop.h.
#pragma once

#include <cstdint>

#include "explode/decode_table.h"
#include "explode/explode.h"
#include "explode/fast_table.h"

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

// Decodes the long-text form: coded literals, 7 distance low bits.
// Returns Finished when `unpackedSize` bytes (or a few more, from a last long match) are out,
// InvalidCode when an invalid code was met (the window is then not flushed).
[[nodiscard]] DecodeResult ExplodeCodedLiterals(ExplodeState& state, const ExplodeStreams& streams);

// Decodes the short-text and binary form: literals as 8 plain bits, 6 distance low bits.
// Returns Finished or InvalidCode as ExplodeCodedLiterals.
[[nodiscard]] DecodeResult ExplodeRawLiterals(ExplodeState& state, const ExplodeStreams& streams);

// Decodes with the built-in codes through `tables`, their packed tables, alone: `streams` gives
// the buffers, the size and the root widths that BuildDecodeTable returns for the same codes;
// its decode tables are read only where the fast steps do not fit those widths or the size
// passes the output buffer (the loops above then run on them, and they must be there). Writes
// straight into the output buffer, which only complete codes allow: it leaves the window as it
// was. Returns what ExplodeCodedLiterals (`codedLiterals`) or ExplodeRawLiterals returns for the
// same input, leaving the same output, outputCount and inputPosition.
[[nodiscard]] DecodeResult ExplodeBuiltIn(ExplodeState& state, const ExplodeStreams& streams,
                                          const FastTables& tables, bool codedLiterals);

// How ExplodeBuiltIn copies matches at distances below 16: in plain code, or with a byte shuffle
// where the processor has one (the default form then). Both leave the same results.
enum class CopyForm { Plain, Shuffle };
[[nodiscard]] bool ShuffleCopyAvailable();
// ExplodeBuiltIn in the given form; Shuffle only where ShuffleCopyAvailable().
[[nodiscard]] DecodeResult ExplodeBuiltIn(ExplodeState& state, const ExplodeStreams& streams,
                                          const FastTables& tables, bool codedLiterals,
                                          CopyForm form);

// True when the fast steps may run on these tables (the loops above fall back to the plain form
// otherwise): one refill must cover the longest step with the look-ahead of its lookups (root
// widths of at most 9 and 7 bits), and a step's look-ahead must stay short of what the next step
// surely looks at. The built-in tables pass.
[[nodiscard]] bool FastStepsFit(const ExplodeStreams& streams, bool codedLiterals);

}  // namespace morvex
