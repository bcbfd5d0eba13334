// process_info_windows.cc: the Windows forms of the processor count, the terminal tests and the
// clock (process_info.cc holds the POSIX ones).
#ifdef _WIN32
#include <fcntl.h>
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

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

StandardInputResult ReadStandardInput(std::vector<uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  _setmode(_fileno(stdin), _O_BINARY);
  uint8_t block[16384];
  while (bytes.size() <= limit) {
    const std::size_t room = limit + 1 - bytes.size();
    const int got = _read(_fileno(stdin), block,
                          static_cast<unsigned>(room < sizeof block ? room : sizeof block));
    if (got == 0) return StandardInputResult::Read;
    if (got < 0) return StandardInputResult::CantRead;
    bytes.insert(bytes.end(), block, block + got);
  }
  return StandardInputResult::TooLarge;
}

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace morvex

#endif  // _WIN32
