// fuzz_check.h: the one way a fuzz target reports a broken rule: it says which and aborts, so
// that libFuzzer keeps the input and a replay under CTest fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define MORVEX_FUZZ_CHECK(condition, what)                                                    \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: broken: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)
