// process_info.cc: POSIX forms of the processor count, the terminal tests and the clock.
// (directory_walk_windows.cc and process_info_windows.cc hold the Windows forms.)
#ifndef _WIN32
#include "platform/process_info.h"

#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace morvex {

unsigned ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1U;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

StandardInputResult ReadStandardInput(std::vector<uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  uint8_t block[16384];
  while (bytes.size() <= limit) {
    const std::size_t room = limit + 1 - bytes.size();
    const ssize_t got = read(STDIN_FILENO, block, room < sizeof block ? room : sizeof block);
    if (got == 0) return StandardInputResult::Read;
    if (got < 0) {
      if (errno == EINTR) continue;
      return StandardInputResult::CantRead;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  return StandardInputResult::TooLarge;
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace morvex

#endif  // _WIN32
