// view_run.h: one whole run of morvex-view, from the command line to the exit status.
#pragma once

#include "platform/platform.h"
#include "trdos/scl_container.h"

namespace morvex {

// Exit statuses of morvex-view.
enum ViewStatus : int {
  kViewShown = 0,       // the file was shown, or its PNG written
  kViewBadInput = 1,    // the file cannot be read, or is not what was asked for
  kViewUsage = 2,       // a command-line error
  kViewNotWritten = 3,  // the PNG file cannot be written; nothing was left under its name
};

// The largest file read: a Hobeta file of 256 sectors; no Spectrum file is longer.
inline constexpr unsigned long kViewLargestFile = 17 + 256 * 256;
// The largest tape (a .tap or .tzx file, or standard input, which may be one): as large as an
// .scl container of 255 files of 255 sectors.
inline constexpr unsigned long kViewLargestTape = kSclLargestSize;

// Runs morvex-view with the given argument vector (argv[0] is the program's name) and returns
// its ViewStatus. The file's text goes to standard output; messages to standard error.
[[nodiscard]] int RunMorvexView(Host& host, int argc, char** argv);

}  // namespace morvex
