// process_info_windows.cc: the Windows forms of the processor count, the terminal tests and the
// clock (process_info.cc holds the POSIX ones).
#ifdef _WIN32
#include <io.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/process_info.h"

namespace morvex {

unsigned ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1U;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

int TerminalColumns() { return 80; }

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace morvex

#endif  // _WIN32
