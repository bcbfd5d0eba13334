// platform.cc: printf-style console output over any host: formats into a small buffer (or a
// heap string for a long line) and hands the text to the host in one piece.
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace morvex {
namespace {

enum class Stream { Console, Errors };

void FormatTo(Host& host, Stream stream, const char* format, va_list arguments) {
  char small[1024];
  va_list copy;
  va_copy(copy, arguments);
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed <= 0) return;
  const char* text = small;
  std::string large;
  if (static_cast<std::size_t>(needed) >= sizeof small) {
    large.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    text = large.data();
  }
  if (stream == Stream::Console) {
    host.WriteConsole(text, static_cast<std::size_t>(needed));
  } else {
    host.WriteErrors(text, static_cast<std::size_t>(needed));
  }
}

}  // namespace

int FinishConsole(Host& host, const char* program, int status, int failureStatus) {
  if (!host.ConsoleFailed()) return status;
  PrintError(host, "%s: can't write to standard output: the report is incomplete\n", program);
  return status == 0 ? failureStatus : status;
}

void Print(Host& host, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTo(host, Stream::Console, format, arguments);
  va_end(arguments);
}

void PrintError(Host& host, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTo(host, Stream::Errors, format, arguments);
  va_end(arguments);
}

}  // namespace morvex
