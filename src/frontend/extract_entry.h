// extract_entry.h: testing (-t) and extracting one entry: unpacking, the CRC check, the entry's
// report line and, when extracting, its file.
#pragma once

#include "explode/crc32.h"
#include "explode/explode.h"
#include "frontend/run_state.h"

namespace morvex {

// What became of an entry that was unpacked and checked: the decoder's failure or the CRC
// check's verdict, with their own numbers.
enum class [[nodiscard]] EntryCheck : int{
    Good = 0,
    InvalidCode = static_cast<int>(DecodeResult::InvalidCode),                // corrupted data
    OverSubscribedCode = static_cast<int>(DecodeResult::OverSubscribedCode),  // corrupted data
    NoMemory = static_cast<int>(DecodeResult::NoMemory),  // no memory for the decoding tables
    BadCrc = static_cast<int>(CrcCheck::Bad),
};

// Unpacks the current entry when it is imploded and checks its CRC, printing nothing; its method
// must be stored or imploded. Returns Good when the entry is good, the decoder's failure
// (InvalidCode or OverSubscribedCode: corrupted data; NoMemory: no memory for its tables), or
// BadCrc when the CRC check fails.
[[nodiscard]] EntryCheck UnpackAndCheckEntry(RunState& run);

// Handles the current entry and prints its line. Returns 0 to go on with the next entry
// (whatever became of this one), or 8 when its output file could not be created or written; the
// line is then left unended and run.outputName names the file.
[[nodiscard]] int TestOrExtractEntry(RunState& run);

}  // namespace morvex
