// sector_plan.h: what a test writer of disk images (fdi_writer.h, udi_writer.h, td0_writer.h)
// plants in the image it writes from the logical sectors of a .trd: sectors read with a CRC error
// and sectors whose ID field has no data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex::testing {

inline constexpr uint32_t kPlanSectorsPerTrack = 16;
inline constexpr uint32_t kPlanSides = 2;

struct SectorPlan {
  std::vector<std::size_t> damaged;  // logical sector numbers: track x 16 + sector (0 to 15)
  std::vector<std::size_t> missing;

  [[nodiscard]] bool IsDamaged(std::size_t sector) const {
    return std::find(damaged.begin(), damaged.end(), sector) != damaged.end();
  }
  [[nodiscard]] bool IsMissing(std::size_t sector) const {
    return std::find(missing.begin(), missing.end(), sector) != missing.end();
  }
};

// The order in which the writers lay a track's sectors 1 to 16 down: interleaved, as a TR-DOS
// format with interleave 2 does, so that a reader must place sectors by their number.
inline constexpr uint8_t kPlanSectorOrder[kPlanSectorsPerTrack] = {1, 9,  2, 10, 3, 11, 4, 12,
                                                                   5, 13, 6, 14, 7, 15, 8, 16};

}  // namespace morvex::testing
