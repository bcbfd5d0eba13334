// entry_fate.h: what became of one entry once it was unpacked and checked: the one enum that the
// session's check and the salvage reader's findings come to, and that every program and the C
// interface show in words of their own.
#pragma once

#include <cstdint>

namespace morvex {

// The numbers of the failures are those the C interface gives a lost entry's reason.
enum class EntryFate : uint8_t {
  Good = 0,           // unpacked, and the CRC matches
  Corrupted = 1,      // the decoder met data that cannot be right
  CrcFailed = 2,      // unpacked, but the CRC differs
  NoMemory = 3,       // no memory for the decoder's tables
  UnknownMethod = 4,  // neither stored nor imploded: skipped, nothing unpacked
  DataMissing = 5,    // salvage: its data run into bytes that are missing
  StreamEnds = 6,     // salvage: its data run past the end of the stream
};

}  // namespace morvex
