// entry_loop.h: the walk over the archive's entries: the archive line, the listing (-v) with
// its column header and totals, the hand-over of each entry to testing or extraction, and the
// end of the run with its clean-up and exit status.
#pragma once

#include <cstdint>

#include "frontend/run_state.h"

namespace morvex {

// The saving in tenths of a percent: 1000 - packed x 1000 / unpacked, 0 when unpacked is 0.
[[nodiscard]] int32_t SavingRatio(int32_t packedSize, int32_t unpackedSize);

// Runs the loop over every entry and ends the run: prints the totals of a listing, gives back
// both buffers, closes the open volume and prints a fatal error if one ended the loop.
// Returns the exit status: 0, or the FatalError number 1 to 6 or 8.
[[nodiscard]] int RunEntryLoop(RunState& run);

}  // namespace morvex
