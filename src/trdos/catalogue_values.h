// catalogue_values.h: what the .trd and .scl writers lay down for one file: the 14 catalogue
// bytes the two formats share, and the file's sectors. Reading them back is trdos_file.h's job.
#pragma once

#include <cstdint>

#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr uint32_t kCatalogueValuesSize = 14;

// Writes the catalogue values of `file` to `entry`: name (8), type (1), start (2), length (2),
// sectors (1), multi-byte fields little-endian.
void WriteCatalogueValues(const TrdosFile& file, uint8_t* entry);

// Copies the file's `sectors` x 256 bytes to `destination`: its data, zero bytes where a record
// holds fewer than that.
void CopyFileSectors(const TrdosFile& file, uint8_t* destination);

}  // namespace morvex
