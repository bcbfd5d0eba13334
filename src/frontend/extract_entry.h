// extract_entry.h: testing (-t) and extracting one entry: unpacking, the CRC check, the entry's
// report line and, when extracting, its file.
#pragma once

#include "frontend/run_state.h"

namespace morvex {

// Handles the current entry and prints its line. Returns 0 to go on with the next entry
// (whatever became of this one), or 8 when its output file could not be created or written; the
// line is then left unended and run.outputName names the file.
[[nodiscard]] int TestOrExtractEntry(RunState& run);

}  // namespace morvex
