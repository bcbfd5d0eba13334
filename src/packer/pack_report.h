// pack_report.h: what morvex-pack prints on standard output after an archive was written: a
// line per entry, the totals, and the files written.
#pragma once

#include <vector>

#include "packer/archive_volumes.h"
#include "packer/entry_packer.h"
#include "platform/platform.h"

namespace morvex {

// Prints the report of the new `entries` (their header values; the packed bytes may be gone),
// after `keptEntries` entries of an archive appended to, written as `volumes`.
void PrintPackReport(Host& host, const std::vector<PackedEntry>& entries, uint32_t keptEntries,
                     const std::vector<VolumeFile>& volumes);

// The method column's text: "Stored", "Implode binary", "Implode short text" or
// "Implode long text".
[[nodiscard]] const char* MethodText(const PackedEntry& entry);

}  // namespace morvex
