// sample_disk.h: the one small TR-DOS disk that the tests of the image formats write in each
// format: a few files of known bytes laid out by the .trd writer, as morvex-image lays them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/sector_plan.h"
#include "trdos/disk_sectors.h"
#include "trdos/trdos_file.h"

namespace morvex::testing {

// Three files: "loader.B" (2 sectors), "screen.C" (27 sectors of a picture-like pattern) and
// "data.C" (40 sectors of bytes from a fixed seed), in that order.
std::vector<TrdosFile> SampleDiskFiles();

// The .trd image of SampleDiskFiles() under the label "SAMPLE", 655360 bytes.
std::vector<uint8_t> SampleTrd();

// SampleTrd() grown to 86 cylinders, as some disks were formatted: the tracks past the 80th hold
// bytes of their own place, so that a reader that drops or moves them is seen.
std::vector<uint8_t> SampleTrdOf86Cylinders();

// How `disk` differs from the sectors of `trd` as a writer given `plan` writes them: every
// sector Good with the .trd's bytes, but the planted ones Damaged (the .trd's bytes) or Missing
// (zero bytes), over the .trd's cylinders and 2 sides. "" when it does not; else the first
// difference.
std::string DifferenceFromTrd(const DiskSectors& disk, const std::vector<uint8_t>& trd,
                              const SectorPlan& plan = {});

}  // namespace morvex::testing
