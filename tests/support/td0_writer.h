// td0_writer.h: TeleDisk images made in code for the tests, from the sectors of a .trd, by the
// layout of trdos/td0_image.h, normal or under the advanced compression (written by the
// compressor here, over the model of trdos/td0_lzhuf.h), whole or split into volumes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/sector_plan.h"

namespace morvex::testing {

struct Td0Options {
  bool advanced = false;          // "td": the stream after each header compressed
  uint8_t version = 21;           // TeleDisk 2.1
  const char* comment = nullptr;  // a comment block, with its flag in the header
  std::size_t volumes = 1;        // the stream split into this many volumes, about evenly
};

// A TeleDisk image of the .trd `trd` (whole tracks of 2 x 16 sectors; a cut last track is
// filled with zero bytes), its volumes in order. Each sector's block takes the encoding that
// fits: repeats (1) for one 2-byte pattern, else runs (2) and the bytes as they are (0) in turn.
// `plan`'s sectors are flagged as read with a CRC error (their data kept) or as ID fields with no
// data (no block).
std::vector<std::vector<uint8_t>> Td0Of(const std::vector<uint8_t>& trd,
                                        const SectorPlan& plan = {},
                                        const Td0Options& options = {});

// The compressed form of `bytes` under the advanced compression.
std::vector<uint8_t> CompressLzhuf(const std::vector<uint8_t>& bytes);

}  // namespace morvex::testing
