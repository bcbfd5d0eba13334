// main.cc: the morvex program: hands the command line to the front end over the real host. A
// report that standard output could not take is a failure of the run (status 8, as for any
// output morvex cannot write), said on standard error.
#include "frontend/run.h"
#include "platform/platform.h"
#include "platform/posix_host.h"

int main(int argc, char** argv) {
  morvex::PosixHost platform;
  const int status = morvex::RunMorvex(platform, argc, argv);
  return morvex::FinishConsole(platform, "morvex", status, 8);
}
