// run.cc: placeholder until the front end lands.
#include "frontend/run.h"

namespace morvex {

int RunMorvex(Platform& platform, int /*argc*/, char** /*argv*/) {
  Print(platform, "MORVEX 1.0 - extract utility for Kelpa archives (ZX Spectrum)\n");
  FlushConsole(platform);
  return 0;
}

}  // namespace morvex
