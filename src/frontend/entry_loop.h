// entry_loop.h: the walk of one run of morvex over the archive's entries in the mode its options
// chose, and the end of the run with its clean-up, its fatal error and its exit status.
#pragma once

#include "frontend/run_state.h"

namespace morvex {

// Reports every entry (listing with -v, testing with -t, else extracting) and ends the run:
// gives back both buffers, closes the open volume and prints a fatal error if one ended the
// loop. Returns the exit status: 0, or the FatalError number 1 to 6 or 8.
[[nodiscard]] int RunEntryLoop(RunState& run);

}  // namespace morvex
