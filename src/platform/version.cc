// version.cc: the version that the build hands over as MORVEX_VERSION.
#include "platform/version.h"

#ifndef MORVEX_VERSION
#error "MORVEX_VERSION comes from the build: the project version in CMakeLists.txt"
#endif

namespace morvex {

const char* ProgramVersion() { return MORVEX_VERSION; }

}  // namespace morvex
