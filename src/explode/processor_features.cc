// processor_features.cc: the features from the C library's own reading where it gives it (glibc
// on x86), else from the compiler's run-time query.
#include "explode/processor_features.h"

#include <cstddef>  // which C library this is

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is written for C: its _Bool is not a C++ type to every compiler.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define MORVEX_FEATURES_FROM_LIBC 1
#else
#define MORVEX_FEATURES_FROM_LIBC 0
#endif
#endif

namespace morvex {

bool ProcessorHasByteShuffle() {
#if !defined(__x86_64__) && !defined(__i386__)
  return false;
#elif MORVEX_FEATURES_FROM_LIBC
  return CPU_FEATURE_ACTIVE(SSSE3);
#else
  return __builtin_cpu_supports("ssse3");
#endif
}

bool ProcessorHasCarryLessMultiply() {
#if !defined(__x86_64__) && !defined(__i386__)
  return false;
#elif MORVEX_FEATURES_FROM_LIBC
  return CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(SSE4_1);
#else
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif
}

bool ProcessorHasWideCarryLessMultiply() {
#if !defined(__x86_64__) && !defined(__i386__)
  return false;
#elif MORVEX_FEATURES_FROM_LIBC
  return ProcessorHasCarryLessMultiply() && CPU_FEATURE_ACTIVE(VPCLMULQDQ) &&
         CPU_FEATURE_ACTIVE(AVX2);
#else
  return ProcessorHasCarryLessMultiply() && __builtin_cpu_supports("vpclmulqdq") &&
         __builtin_cpu_supports("avx2");
#endif
}

}  // namespace morvex
