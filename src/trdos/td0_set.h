// td0_set.h: the continuation files of a TeleDisk set, found beside its first file through the
// host (NAME.td1, NAME.td2, ... beside NAME.td0) and joined to the first file's bytes, so that
// the TeleDisk reader reads the set as one image. Which files make a set is this file's; what
// they hold is td0_image.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace morvex {

// A set is looked for in .td0 to .td9.
inline constexpr uint32_t kTd0MostVolumes = 10;

// When `bytes` (the file `name`, read whole) is the first volume of a TeleDisk set and `name`
// ends in "0", appends to it, after the first file's bytes, the stream of each continuation file
// that opens (the name with its last digit 1, 2, ...), each checked as the next volume of the set
// (its volume number, the set's shared value, the same compression), up to the first that does
// not open. A file that opens but is no next volume, or that would make the set larger than a
// TeleDisk image may be, ends the joining with a line in `notes`. Returns the files joined.
uint32_t JoinTd0Continuations(Host& host, const std::string& name, std::vector<uint8_t>& bytes,
                              std::vector<std::string>& notes);

}  // namespace morvex
