// scan_run.h: one whole run of morvex-scan: the command line, the finding, the workers, the
// reports in the order found, the files under -x, the JSON and the exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "scan/collection_finder.h"

namespace morvex {

enum ScanStatus : int {
  kScanClean = 0,          // every archive read whole, every entry good
  kScanFailures = 1,       // something failed: an entry, an archive, an unreadable path, a limit
  kScanUsageOrOutput = 2,  // a usage error, or -x or --json could not be written
};

// Runs morvex-scan with the given argument vector (argv[0] is the program's name) and returns
// its exit status. Files and the console go through `host`, which every worker shares.
[[nodiscard]] int RunScan(Host& host, int argc, char** argv);

// What finds the archives of a run under `paths`: adds jobs and problems to `result`, calling
// options.publish(result) whenever what it holds may be handed on, until all are found.
using ArchiveFinder = std::function<void(const std::vector<std::string>& paths,
                                         const FindOptions& options, FindResult& result)>;

// The parts of a run that RunScan takes from the machine, given instead.
struct ScanSetup {
  ArchiveFinder find;     // empty: FindArchives over the host
  bool progress = false;  // draw the progress bar on standard error
  int columns = 80;       // the terminal's width, for the bar
};

// RunScan with `setup` in place of the real finder and terminal.
[[nodiscard]] int RunScanWith(Host& host, int argc, char** argv, const ScanSetup& setup);

}  // namespace morvex
