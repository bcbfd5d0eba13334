// progress_bar.cc: the progress line's text.
#include "scan/progress_bar.h"

#include <cmath>
#include <cstdio>

namespace morvex {

std::string ProgressText(const ProgressBar& bar, uint64_t archives, uint64_t bytes,
                         double elapsed) {
  const double fraction =
      bar.totalBytes > 0 ? static_cast<double>(bytes) / static_cast<double>(bar.totalBytes)
      : bar.totalArchives > 0
          ? static_cast<double>(archives) / static_cast<double>(bar.totalArchives)
          : 1.0;
  const double rate = elapsed > 0 ? static_cast<double>(bytes) / elapsed : 0;
  char figures[160];
  if (bar.finding) {
    // The totals grow yet: no time left can be told.
    std::snprintf(figures, sizeof figures, " %llu/%llu+ archives, %.1f/%.1f+ MB, %llu files found",
                  static_cast<unsigned long long>(archives),
                  static_cast<unsigned long long>(bar.totalArchives), bytes / 1e6,
                  bar.totalBytes / 1e6, static_cast<unsigned long long>(bar.filesFound));
  } else if (rate > 0 && bytes < bar.totalBytes) {
    const auto left = static_cast<long>(static_cast<double>(bar.totalBytes - bytes) / rate);
    std::snprintf(figures, sizeof figures,
                  " %llu/%llu archives, %.1f/%.1f MB, %.1f MB/s, %ld:%02ld left",
                  static_cast<unsigned long long>(archives),
                  static_cast<unsigned long long>(bar.totalArchives), bytes / 1e6,
                  bar.totalBytes / 1e6, rate / 1e6, left / 60, left % 60);
  } else {
    std::snprintf(figures, sizeof figures, " %llu/%llu archives, %.1f/%.1f MB",
                  static_cast<unsigned long long>(archives),
                  static_cast<unsigned long long>(bar.totalArchives), bytes / 1e6,
                  bar.totalBytes / 1e6);
  }
  const std::string text = figures;
  const int room = bar.columns - 1 - static_cast<int>(text.size()) - 2;
  if (room < 4)
    return text.substr(0, static_cast<std::size_t>(bar.columns > 1 ? bar.columns - 1 : 0));
  const int width = room > 40 ? 40 : room;
  const int filled = static_cast<int>(std::lround(fraction * width));
  std::string line = "[";
  for (int i = 0; i < width; ++i) line += i < filled ? '#' : '.';
  return line + "]" + text;
}

}  // namespace morvex
