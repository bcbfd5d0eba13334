// udi_writer.h: .udi images made in code for the tests, from the sectors of a .trd, by the
// layout of trdos/udi_image.h: each track as an MFM track of 6250 bytes with its gaps, marks,
// ID and data fields and their CRCs, and the map of its mark bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "support/sector_plan.h"

namespace morvex::testing {

struct UdiOptions {
  uint8_t version = 0;                      // 0: UDI 1.0, 1: UDI 2
  const char* description = nullptr;        // UDI 2's description after the tracks, with its flag
  std::vector<std::size_t> unsyncedTracks;  // tracks whose mark bytes are not marked in the map
  bool wrongCrc32 = false;                  // the closing CRC-32 spoiled
};

// A .udi image of the .trd `trd` (whole tracks of 2 x 16 sectors; a cut last track is filled
// with zero bytes), with `plan`'s sectors written with a data CRC that fails, or as an ID field
// with no data field after it.
std::vector<uint8_t> UdiOf(const std::vector<uint8_t>& trd, const SectorPlan& plan = {},
                           const UdiOptions& options = {});

}  // namespace morvex::testing
