// entry_fields.h: an entry as the C interface hands it out (morvex_entry), filled in one place
// for the archive handles and the salvage handles alike.
#pragma once

#include <cstdint>

#include "archive/entry_header.h"
#include "morvex/morvex.h"

namespace morvex {

// Fills `entry` with the fields of `info`, under the number `index`.
void FillEntryFields(const EntryInfo& info, uint32_t index, morvex_entry& entry);

}  // namespace morvex
