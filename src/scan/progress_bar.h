// progress_bar.h: the one-line progress display on a terminal: archives and bytes done of the
// total (while the finder works: of those found so far, and the files it looked at), the rate
// and the time left, from the bytes. Whether to show it is the run's decision.
#pragma once

#include <cstdint>
#include <string>

namespace morvex {

struct ProgressBar {
  uint64_t totalArchives = 0;  // while finding: those found so far
  uint64_t totalBytes = 0;
  bool finding = false;  // the finder is still at work: the totals will grow
  uint64_t filesFound = 0;
  double startSeconds = 0;
  double lastDrawSeconds = -1;
  int columns = 80;
  bool drawn = false;  // a bar stands on the line now
};

// The bar's text for `archives` and `bytes` done, `elapsed` seconds in, fitted to `columns`.
[[nodiscard]] std::string ProgressText(const ProgressBar& bar, uint64_t archives, uint64_t bytes,
                                       double elapsed);

}  // namespace morvex
