// checked_step.h: one step of the decoding loop, a literal or a match, in its checked form: every
// bit request goes through the reader's checked calls and every write through the writer's
// checked calls. Written once for the readers and writers of every loop: the plain reader and the
// window of the reference loop, and the fast loops' reader and writers for the steps near the
// ends of their buffers.
#pragma once

#include <cstdint>

#include "explode/decode_table.h"
#include "explode/explode_loop.h"
#include "explode/sliding_window.h"

namespace morvex {

// Decodes one literal or match and writes it, subtracting what it produced from `remaining`. A
// reader offers TakeBits(reader, n), n plain bits, and DecodeSymbol(reader, table, lookupBits),
// the entry of the next code or null for an invalid code; a writer offers PutLiteral(writer,
// byte) and CopyMatch(writer, distance, length), as the sliding window does. Returns false when
// an invalid code was met.
template <bool kCodedLiterals, typename Reader, typename Writer>
inline bool CheckedStep(Reader& reader, Writer& writer, int32_t& remaining,
                        const ExplodeStreams& streams) {
  constexpr uint32_t kLowBits = kCodedLiterals ? 7 : 6;
  if (TakeBits(reader, 1) != 0) {
    --remaining;
    uint32_t literal;
    if constexpr (kCodedLiterals) {
      const DecodeEntry* entry = DecodeSymbol(reader, streams.literalTable, streams.literalBits);
      if (entry == nullptr) return false;
      literal = entry->value & 0xFF;
    } else {
      literal = TakeBits(reader, 8);
    }
    PutLiteral(writer, static_cast<uint8_t>(literal));
    return true;
  }
  const uint32_t low = TakeBits(reader, kLowBits);
  const DecodeEntry* distanceEntry =
      DecodeSymbol(reader, streams.distanceTable, streams.distanceBits);
  if (distanceEntry == nullptr) return false;
  const uint32_t distance = low + distanceEntry->value;
  const DecodeEntry* lengthEntry = DecodeSymbol(reader, streams.lengthTable, streams.lengthBits);
  if (lengthEntry == nullptr) return false;
  uint32_t length = lengthEntry->value;
  if (lengthEntry->op != 0) length += TakeBits(reader, 8);
  remaining -= static_cast<int32_t>(length);  // a last match may run past the end
  CopyMatch(writer, distance, length);
  return true;
}

}  // namespace morvex
