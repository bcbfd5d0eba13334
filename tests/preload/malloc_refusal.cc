// malloc_refusal.cc: a malloc to preload into a built program, so that a test can run it short
// of memory: it grants the number of requests that MORVEX_MALLOC_GRANTED says, then refuses
// every request after them (unset: it never refuses). Other allocation calls are left alone.
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

long grantsLeft = -2;  // -2: not read yet; -1: never refuse

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  if (grantsLeft == -2) {
    const char* granted = std::getenv("MORVEX_MALLOC_GRANTED");
    grantsLeft = granted != nullptr ? std::strtol(granted, nullptr, 10) : -1;
  }
  if (grantsLeft == 0) return nullptr;
  if (grantsLeft > 0) --grantsLeft;
  return __libc_malloc(size);
}
