// explode_types.h: what every part of the explode decoder shares, at the foot of the folder: the
// result of unpacking an entry, the three sets of built-in codes, the step counts of a test build
// and the decoder's state. Includes nothing of the folder.
#pragma once

#include <cstdint>

namespace morvex {

inline constexpr uint32_t kWindowSize = 32768;

// What unpacking an entry gives. The front end reports InvalidCode and OverSubscribedCode alike
// as corrupted data.
enum class [[nodiscard]] DecodeResult : int{
    Finished = 0,            // decoded to the end: the CRC check decides about the entry
    InvalidCode = 1,         // an invalid code in the stream, or a built-in code proved incomplete
    OverSubscribedCode = 2,  // a built-in code gave over-subscribed lengths
    NoMemory = 3,            // the heap refused a table
};

// The three sets of built-in codes; which one an entry uses follows from its text flag and size.
enum class TableSet { LongText, ShortText, Binary };

// Whether this build counts the decoder's steps (a test build does, to see which form of the
// loop ran; elsewhere the counts stay 0 and cost nothing).
#ifdef MORVEX_STEP_COUNTS
inline constexpr bool kCountSteps = true;
#else
inline constexpr bool kCountSteps = false;
#endif

// Symbols decoded by each form of the loop, and matches by each copy form, summed over the
// entries since the state was made.
struct StepCounts {
  uint64_t fast = 0;     // fast steps of the direct loop
  uint64_t checked = 0;  // checked steps of the direct loop, each of which may be an entry's last
  uint64_t plain = 0;    // steps of the plain loop
  uint64_t paired = 0;   // fast steps that read their match head through the match-head table
  uint64_t tail = 0;     // single fast steps of the direct loop near the end of the entry
  // Matches at distances below 16 with 16 bytes of output before them, which the copy form
  // decides: through the byte shuffle, or in plain code.
  uint64_t shuffleCopies = 0;
  uint64_t plainShortCopies = 0;
};

// The decoder's state: kept by the caller, reused from entry to entry.
struct ExplodeState {
  uint16_t inputPosition = 0;  // next byte of the input buffer to fetch, 0 to 65280
  uint16_t outputCount = 0;    // bytes stored in the output buffer, 0 to 65280
  uint8_t slidingWindow[kWindowSize] = {};
  StepCounts steps;
};

}  // namespace morvex
