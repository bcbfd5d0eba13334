// text_out.cc: formatted text for a report, wherever it goes.
#include <cstdarg>
#include <cstdio>
#include <new>

#include "frontend/session.h"

namespace morvex {

void WriteText(TextOut& out, const char* format, ...) {
  char small[512];
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int needed = std::vsnprintf(small, sizeof small, format, arguments);
  va_end(arguments);
  if (needed < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(needed) < sizeof small) {
    out.Write(small, static_cast<std::size_t>(needed));
  } else {
    // Only a name of a caller's choosing makes a text this long; a heap that refuses the room
    // for it costs the end of the text, never the run.
    char* large = new (std::nothrow) char[static_cast<std::size_t>(needed) + 1];
    if (large != nullptr) {
      std::vsnprintf(large, static_cast<std::size_t>(needed) + 1, format, again);
      out.Write(large, static_cast<std::size_t>(needed));
      delete[] large;
    } else {
      out.Write(small, sizeof small - 1);
    }
  }
  va_end(again);
}

}  // namespace morvex
