// entry_fields.h: an entry as the C interface hands it out, for the archive handles and the
// salvage handles alike: its fields (morvex_entry), and what became of it as the interface's
// result and as a lost entry's reason, each turned in this one place.
#pragma once

#include <cstdint>

#include "archive/entry_fate.h"
#include "archive/entry_header.h"
#include "morvex/morvex.h"

namespace morvex {

// Fills `entry` with the fields of `info`, under the number `index`.
void FillEntryFields(const EntryInfo& info, uint32_t index, morvex_entry& entry);

// The result of unpacking an entry that came to `fate`: MORVEX_OK, MORVEX_CRC_MISMATCH,
// MORVEX_CORRUPTED_DATA, MORVEX_NO_MEMORY_TO_PROCESS or MORVEX_UNKNOWN_METHOD (DataMissing and
// StreamEnds, which only a salvage meets, as MORVEX_CORRUPTED_DATA).
[[nodiscard]] morvex_result EntryResultOf(EntryFate fate);

// The reason a salvage gives an entry that came to `fate`: MORVEX_REASON_NONE for a good one,
// else the MORVEX_LOST_ reason of the same number.
[[nodiscard]] morvex_finding_reason LostReasonOf(EntryFate fate);

}  // namespace morvex
