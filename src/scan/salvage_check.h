// salvage_check.h: morvex-scan's --salvage reading of one archive: its volumes, as found (some
// missing), through the salvage reader, into the same record as a normal check, with the lost
// entries, the skipped ranges and what was made of each volume besides. Loading the volumes and
// reporting are others' jobs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/archive_check.h"

namespace morvex {

// One place of a set: the volume's file bytes (empty: missing) and its name as reports show it.
struct SalvagePlace {
  std::string shownAt;
  std::vector<uint8_t> bytes;
  bool given = false;  // a file was found for this place (it may still be empty)
};

// Salvages the archive of `places` (one for a single NAME.$Z, else one per volume digit) into
// `archive`: recovered entries as good ones (with their files when options.keepFiles), lost
// ones with the result of why, the skipped ranges in `archive.skipped`. Entries that -i leaves
// out are read as ever but not listed.
void SalvageArchive(Host& host, const std::vector<SalvagePlace>& places, bool single,
                    const CheckOptions& options, CheckedArchive& archive);

}  // namespace morvex
