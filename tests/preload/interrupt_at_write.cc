// interrupt_at_write.cc: preloaded into a built program, sends the program the signal that
// MORVEX_INTERRUPT_SIGNAL names (a number) in the middle of its MORVEX_INTERRUPT_AT_WRITE-th
// write to a file (standard output and standard error aside), after half of that write went
// out: the moment at which an interrupt leaves a truncated file behind.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
long writesLeft = -2;  // -2: not read yet; -1: never

}  // namespace

extern "C" ssize_t write(int descriptor, const void* buffer, size_t count) {
  static const auto realWrite = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  if (writesLeft == -2) {
    const char* at = std::getenv("MORVEX_INTERRUPT_AT_WRITE");
    writesLeft = at != nullptr ? std::strtol(at, nullptr, 10) : -1;
  }
  if (descriptor > 2 && writesLeft > 0 && --writesLeft == 0) {
    const ssize_t half = realWrite(descriptor, buffer, count / 2);
    const char* number = std::getenv("MORVEX_INTERRUPT_SIGNAL");
    kill(getpid(), number != nullptr ? std::atoi(number) : SIGINT);
    return half;
  }
  return realWrite(descriptor, buffer, count);
}
