// emscripten_compat.h: what the browser build's C library lacks for the POSIX host, which the C
// interface carries in every handle though the page never opens a file by name: no no-replace
// rename, so the host takes its fallback; no processor affinity.
#pragma once

#include <cerrno>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
inline int renameat2(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
#endif

// No processor affinity either: the host's processor count falls back to sysconf.
#include <sched.h>
extern "C" __attribute__((weak)) int sched_getaffinity(pid_t, size_t, cpu_set_t*) {
  errno = ENOSYS;
  return -1;
}
extern "C" __attribute__((weak)) int __sched_cpucount(size_t, const cpu_set_t*) { return 0; }
