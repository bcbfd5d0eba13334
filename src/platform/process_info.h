// process_info.h: what a long-running tool asks of the machine besides files: the number of
// processors, whether standard error or output is a terminal and how wide, standard input read
// whole, and a clock for rates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

// Processors this process may run on; at least 1.
[[nodiscard]] unsigned ProcessorCount();

// True when standard error is a terminal (a progress bar is drawn only there).
[[nodiscard]] bool StandardErrorIsTerminal();

// Columns of the terminal on standard error; 80 when it cannot be told.
[[nodiscard]] int TerminalColumns();

// True when standard output is a terminal (a picture is drawn there only then).
[[nodiscard]] bool StandardOutputIsTerminal();

enum class StandardInputResult : int {
  Read = 0,  // every byte up to the end of the input is in `bytes`
  TooLarge,  // more than the limit came: `bytes` holds the limit and one byte more
  CantRead,  // a read failed
};

// Reads standard input to its end into `bytes` (replacing what it held), reading no more than
// `limit` + 1 bytes, in binary. Returns a StandardInputResult.
[[nodiscard]] StandardInputResult ReadStandardInput(std::vector<uint8_t>& bytes, std::size_t limit);

// Seconds on a clock that never goes back, from an arbitrary start.
[[nodiscard]] double MonotonicSeconds();

}  // namespace morvex
