// fdi_writer.h: .fdi images made in code for the tests, from the sectors of a .trd, by the
// layout of trdos/fdi_image.h: two heads, sectors interleaved on each track, a description.
#pragma once

#include <cstdint>
#include <vector>

#include "support/sector_plan.h"

namespace morvex::testing {

// An .fdi image of the .trd `trd` (whole tracks of 2 x 16 sectors; a cut last track is filled
// with zero bytes), with `plan`'s sectors flagged as read with a CRC error (their data kept) or
// as ID fields with no data. `extraHeader` bytes of extra header follow the header.
std::vector<uint8_t> FdiOf(const std::vector<uint8_t>& trd, const SectorPlan& plan = {},
                           uint16_t extraHeader = 0);

}  // namespace morvex::testing
