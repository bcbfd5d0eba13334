// process_info.h: what a long-running tool asks of the machine besides files: the number of
// processors, whether standard error is a terminal and how wide, and a clock for rates.
#pragma once

#include <string>

namespace morvex {

// Processors this process may run on; at least 1.
[[nodiscard]] unsigned ProcessorCount();

// True when standard error is a terminal (a progress bar is drawn only there).
[[nodiscard]] bool StandardErrorIsTerminal();

// Columns of the terminal on standard error; 80 when it cannot be told.
[[nodiscard]] int TerminalColumns();

// Seconds on a clock that never goes back, from an arbitrary start.
[[nodiscard]] double MonotonicSeconds();

// The folder for this user's temporary files (TMPDIR, else /tmp; on Windows the system's), with
// no '/' at its end.
[[nodiscard]] std::string TemporaryFolder();

}  // namespace morvex
