// progress_bar.h: the one-line progress display on a terminal: archives and bytes done of the
// total, the rate and the time left. Whether to show it is the run's decision.
#pragma once

#include <cstdint>
#include <string>

namespace morvex {

struct ProgressBar {
  uint64_t totalArchives = 0;
  uint64_t totalBytes = 0;
  double startSeconds = 0;
  double lastDrawSeconds = -1;
  int columns = 80;
  bool drawn = false;  // a bar stands on the line now
};

// The bar's text for `archives` and `bytes` done, `elapsed` seconds in, fitted to `columns`.
[[nodiscard]] std::string ProgressText(const ProgressBar& bar, uint64_t archives, uint64_t bytes,
                                       double elapsed);

}  // namespace morvex
