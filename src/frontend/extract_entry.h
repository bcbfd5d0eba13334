// extract_entry.h: testing (-t) and extracting one entry: unpacking, the CRC check, the entry's
// report line and, when extracting, its file.
#pragma once

#include "frontend/run_state.h"

namespace morvex {

// Unpacks the current entry when it is imploded and checks its CRC, printing nothing; its method
// must be stored or imploded. Returns 0 when the entry is good, the decoder's failing result (1
// or 2: corrupted data; 3: no memory for its tables), or 5 when the CRC check fails.
[[nodiscard]] int UnpackAndCheckEntry(RunState& run);

// Handles the current entry and prints its line. Returns 0 to go on with the next entry
// (whatever became of this one), or 8 when its output file could not be created or written; the
// line is then left unended and run.outputName names the file.
[[nodiscard]] int TestOrExtractEntry(RunState& run);

}  // namespace morvex
