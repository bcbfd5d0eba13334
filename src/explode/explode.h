// explode.h: unpacks one imploded entry from its packed bytes into the output buffer, with the
// built-in codes of the entry's table set.
#pragma once

#include <cstdint>

#include "archive/format.h"
#include "explode/explode_types.h"
#include "platform/platform.h"

namespace morvex {

// Long text for a text entry of 5632 bytes or more, short text below that, binary otherwise.
[[nodiscard]] TableSet ChooseTableSet(uint8_t flags, uint32_t unpackedSize);

// Unpacks `unpackedSize` bytes (0 to 65280) from `input` into `output`; both buffers are
// kEntryBufferSize bytes (the bit reader may look past the packed bytes, up to the buffer's last
// byte). Tables come from the host heap and are freed on every way out: for an entry of the
// sizes above, a block for each packed table (builtin_tables.h); for a larger size, which only
// the plain loop through the window can give, the blocks of the plain decode tables.
// Returns Finished when decoded to the end (the CRC decides), InvalidCode for an invalid code,
// OverSubscribedCode for an over-subscribed built-in code, NoMemory when the heap refused a
// table.
[[nodiscard]] DecodeResult ExplodeEntry(ExplodeState& state, Host& host, uint8_t flags,
                                        uint32_t unpackedSize, const uint8_t* input,
                                        uint8_t* output);

}  // namespace morvex
