// scan_run.h: one whole run of morvex-scan: the command line, the finding, the workers, the
// reports in the order found, the files under -x, the JSON and the exit status.
#pragma once

#include "platform/host.h"

namespace morvex {

enum ScanStatus : int {
  kScanClean = 0,          // every archive read whole, every entry good
  kScanFailures = 1,       // something failed: an entry, an archive, an unreadable path, a limit
  kScanUsageOrOutput = 2,  // a usage error, or -x or --json could not be written
};

// Runs morvex-scan with the given argument vector (argv[0] is the program's name) and returns
// its exit status. Files and the console go through `host`, which every worker shares.
[[nodiscard]] int RunScan(Host& host, int argc, char** argv);

}  // namespace morvex
