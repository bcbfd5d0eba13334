// output_file.h: extracted files: a free name in the current directory made from the entry's
// TR-DOS name and type, and the Hobeta file written under it.
#pragma once

#include <cstdint>

#include "archive/extracted_file.h"
#include "frontend/run_state.h"

namespace morvex {

// Builds NAME.$T from entry.displayName (the first eight characters, trailing blanks cut but
// never the first, forbidden characters as '_') and tries it, then NAME.$T0 to NAME.$T9 and
// NAME.$Ta to NAME.$Tz, leaving the first free one in run.outputName. A name is taken by a file
// or a link, not by a directory. Returns 0, or 1 when all 37 are taken.
[[nodiscard]] int MakeOutputName(RunState& run);

// The bytes of the entry that the file carries (extracted_file.h): the first `count` bytes of
// the returned buffer.
using EntryData = ExtractedData;
[[nodiscard]] EntryData DataToWrite(const RunState& run);

// Creates run.outputName (never replacing or following what exists) and writes the entry's
// Hobeta header and sectorBytes data bytes, zero bytes after those the entry supplied.
// Returns 0, or 8 when the file cannot be created or written in full (a partial file is removed).
[[nodiscard]] int WriteOutputFile(RunState& run);

}  // namespace morvex
