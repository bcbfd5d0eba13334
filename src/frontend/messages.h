// messages.h: how a run of morvex ends early: the usage text and the numbered fatal errors on
// the console, with the exit status that goes with each.
#pragma once

#include "archive/fatal_error.h"
#include "platform/host.h"

namespace morvex {

// Prints the usage text. Returns -1, the exit status that goes with it.
[[nodiscard]] int PrintUsage(Host& host);

// Prints "\nError: " and the message of `error` (1 to 8) with `argument` in place of its
// placeholder, then a line end. Returns the error's number, the exit status that goes with it.
[[nodiscard]] int FatalExit(Host& host, FatalError error, const char* argument);

}  // namespace morvex
