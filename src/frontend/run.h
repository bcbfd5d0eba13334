// run.h: one whole run of morvex, from the banner to the exit status.
#pragma once

#include "platform/platform.h"

namespace morvex {

// Runs morvex with the given argument vector (argv[0] is the program's name) and returns the
// exit status: 0 after a complete run, a FatalError number 1 to 8, or -1 after the usage text.
// Console output is flushed before it returns.
[[nodiscard]] int RunMorvex(Host& host, int argc, char** argv);

}  // namespace morvex
