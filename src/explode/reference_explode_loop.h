// reference_explode_loop.h: the decoding loop in its plain form: bits fetched one byte at a time
// as each request needs them, every step checked. It is the oracle that the fast loops
// (explode_loop.h) are tested against, and what they fall back to for tables they do not fit.
#pragma once

#include "explode/explode.h"
#include "explode/explode_loop.h"

namespace morvex {

// The long-text form, coded literals and 7 distance low bits; returns what ExplodeCodedLiterals
// returns for the same input, leaving the same state and output.
[[nodiscard]] DecodeResult PlainExplodeCodedLiterals(ExplodeState& state,
                                                     const ExplodeStreams& streams);

// The short-text and binary form, literals as 8 plain bits and 6 distance low bits; returns
// what ExplodeRawLiterals returns, leaving the same state and output.
[[nodiscard]] DecodeResult PlainExplodeRawLiterals(ExplodeState& state,
                                                   const ExplodeStreams& streams);

}  // namespace morvex
