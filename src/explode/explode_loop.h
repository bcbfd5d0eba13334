// explode_loop.h: the direct decoding loop of the explode decoder, for the built-in codes: it
// reads them through the packed tables that an entry copies from the compile-time ones
// (builtin_tables.h) and writes straight into the output buffer, with no window; it never
// allocates. Its plain form, the oracle it is tested against, lives in reference_explode_loop.h.
#pragma once

#include <cstdint>

#include "explode/explode_types.h"
#include "explode/fast_table.h"

namespace morvex {

// How the direct loop copies matches at distances below 16: in plain code, or with a byte
// shuffle where the processor has one (the default form then). Both leave the same results.
enum class CopyForm { Plain, Shuffle };
[[nodiscard]] bool ShuffleCopyAvailable();

// Unpacks `unpackedSize` bytes (0 to 65280) of the long-text form (`codedLiterals`) or of the
// short-text and binary form from `input` into `output`, both kEntryBufferSize bytes, through
// `tables` (TakeFastTableSet of the entry's set). Sets `state.outputCount` and
// `state.inputPosition` as the plain loop leaves them for the same input, and leaves the same bytes
// in the output; the window stays as it was. The built-in codes are complete, so the result is
// always Finished.
[[nodiscard]] DecodeResult ExplodeBuiltIn(ExplodeState& state, const uint8_t* input,
                                          uint8_t* output, uint32_t unpackedSize,
                                          const FastTables& tables, bool codedLiterals);

// ExplodeBuiltIn in the given form; Shuffle only where ShuffleCopyAvailable().
[[nodiscard]] DecodeResult ExplodeBuiltIn(ExplodeState& state, const uint8_t* input,
                                          uint8_t* output, uint32_t unpackedSize,
                                          const FastTables& tables, bool codedLiterals,
                                          CopyForm form);

}  // namespace morvex
