// reference_decode_table.h: the table builder in its plain form, a walk over the codes one by
// one that stores each code slot by slot, just as the canonical construction reads. It is the
// oracle that the fast builder (decode_table.h) is tested against; nothing else calls it.
#pragma once

#include <cstdint>

#include "explode/decode_table.h"
#include "platform/platform.h"

namespace morvex {

// Builds the same tables as BuildDecodeTable, block for block and slot for slot, taking the same
// blocks from the heap in the same order. Returns the same results.
[[nodiscard]] BuildResult PlainBuildDecodeTable(Host& host, const uint8_t* lengths,
                                                uint32_t symbolCount, uint32_t simpleCount,
                                                const uint16_t* baseValues,
                                                const uint16_t* extraBits, DecodeTable& table,
                                                uint32_t& lookupBits);

}  // namespace morvex
