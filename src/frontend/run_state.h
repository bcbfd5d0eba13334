// run_state.h: the state of one run of morvex, owned by the run and passed down to each step:
// the options, the archive reader, the current entry, the two entry buffers, the decoder's
// window and the name of the file being written.
#pragma once

#include <cstdint>

#include "archive/entry_header.h"
#include "archive/volume_stream.h"
#include "explode/explode.h"
#include "platform/platform.h"

namespace morvex {

inline constexpr uint32_t kOutputNameSize = 16;

struct RunState {
  explicit RunState(Host& host) : platform(host) {}
  Host& platform;
  // 0: no listing; 1: listing asked for (-v), column header not yet printed; 2: header printed.
  int listFlag = 0;
  int testFlag = 0;  // 1 with -t
  ArchiveStream stream;
  EntryInfo entry;
  uint8_t* inputBuffer = nullptr;   // kEntryBufferSize bytes: the entry's packed data
  uint8_t* outputBuffer = nullptr;  // kEntryBufferSize bytes: the entry's unpacked data
  ExplodeState explode;
  char outputName[kOutputNameSize] = {};  // NAME.$T with an optional suffix, no directory
};

}  // namespace morvex
