// reference_fast_table.h: the packed-table builder in its first form, one symbol at a time in
// canonical order with the look-ahead worked out code by code. It is the oracle that the builder
// of fast_table.h is tested against; nothing else calls it.
#pragma once

#include <cstdint>

namespace morvex {

// Builds the same slots as BuildFastTable from the same arguments, and gives the same result.
[[nodiscard]] bool PlainBuildFastTable(const uint8_t* lengths, uint32_t symbolCount,
                                       const uint16_t* baseValues, const uint16_t* extraBits,
                                       uint32_t rootBits, uint32_t lookupBits, uint32_t* slots,
                                       uint32_t capacity);

}  // namespace morvex
