// main.cc: the morvex program: hands the command line to the front end over the real host.
#include "frontend/run.h"
#include "platform/posix_host.h"

int main(int argc, char** argv) {
  morvex::PosixHost platform;
  return morvex::RunMorvex(platform, argc, argv);
}
