// image_run.h: one whole run of morvex-image, from the command line to the exit status.
#pragma once

#include "platform/platform.h"

namespace morvex {

// Exit statuses of morvex-image.
enum ImageStatus : int {
  kImageComplete = 0,    // the image holds every file of every input
  kImageIncomplete = 1,  // the image was written, but something was reported and left out
  kImageNotWritten = 2,  // nothing was written: a command-line error, a limit, the output
};

// Runs morvex-image with the given argument vector (argv[0] is the program's name) and returns
// its ImageStatus; 0 also after -h. Messages go to standard error, the usage text for -h to
// standard output.
[[nodiscard]] int RunMorvexImage(Host& host, int argc, char** argv);

}  // namespace morvex
