// rename_refusal.cc: preloaded into a built program, makes the file system look like one with
// neither a no-replace rename nor hard links (FAT through FUSE, for instance): renameat2 fails
// as unsupported and link as not permitted. Plain rename is left alone.
#include <cerrno>
#include <cstdio>

extern "C" int renameat2(int /*olddirfd*/, const char* /*oldpath*/, int /*newdirfd*/,
                         const char* /*newpath*/, unsigned int /*flags*/) noexcept {
  errno = EINVAL;
  return -1;
}

extern "C" int link(const char* /*oldpath*/, const char* /*newpath*/) noexcept {
  errno = EPERM;
  return -1;
}
