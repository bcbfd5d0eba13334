// main.cc: the morvex-scan program: hands the command line to its run over the real host.
#include "platform/system_host.h"
#include "scan/scan_run.h"

int main(int argc, char** argv) {
  morvex::SystemHost host;
  morvex::SystemArguments arguments(argc, argv);
  const int status = morvex::RunScan(host, arguments.Count(), arguments.Values());
  morvex::HoldOwnConsoleWindow(arguments);
  return status;
}
