// main.cc: the morvex program: hands the command line to the front end over the real host. A
// report that standard output could not take is a failure of the run (status 8, as for any
// output morvex cannot write), said on standard error.
#include "frontend/run.h"
#include "platform/platform.h"
#include "platform/system_host.h"

int main(int argc, char** argv) {
  morvex::SystemHost host;
  morvex::SystemArguments arguments(argc, argv);
  const int status = morvex::RunMorvex(host, arguments.Count(), arguments.Values());
  const int finished = morvex::FinishConsole(host, "morvex", status, 8);
  morvex::HoldOwnConsoleWindow(arguments);
  return finished;
}
