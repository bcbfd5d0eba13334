// messages.h: how a run of morvex ends early: the usage text and the numbered fatal errors on
// the console, with the exit status that goes with each.
#pragma once

#include "platform/host.h"

namespace morvex {

// Prints the usage text. Returns -1, the exit status that goes with it.
[[nodiscard]] int PrintUsage(Host& host);

// Prints "\nError: " and the message of FatalError `number` (1 to 8) with `argument` in place of
// its placeholder, then a line end. Returns `number`, the exit status that goes with it.
[[nodiscard]] int FatalExit(Host& host, int number, const char* argument);

}  // namespace morvex
