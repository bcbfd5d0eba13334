// emscripten_compat.h: what the browser build's C library lacks for the POSIX host, which the C
// interface carries in every handle though the page never opens a file by name: no no-replace
// rename, so the host takes its fallback; no processor affinity, so the host counts the
// processors online.
#pragma once

#include <sched.h>

#include <cerrno>

#define sched_getaffinity(pid, size, set) (-1)

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
inline int renameat2(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
#endif
