// pack_run.h: one whole run of morvex-pack, from the command line to the exit status.
#pragma once

#include "platform/platform.h"

namespace morvex {

// Runs morvex-pack with the given argument vector (argv[0] is the program's name) and returns the
// exit status: 0 when the archive was written (or the help shown), 1 when it could not be (a bad
// input, too much data, an existing archive, a failed write: nothing is left behind), 2 for a
// command line it cannot use. Messages go to standard error, the report to standard output.
[[nodiscard]] int RunMorvexPack(Host& host, int argc, char** argv);

}  // namespace morvex
