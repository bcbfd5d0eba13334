// main.cc: the morvex-pack program: hands the command line to the packer over the real host.
#include "packer/pack_run.h"
#include "platform/system_host.h"

int main(int argc, char** argv) {
  morvex::SystemHost host;
  morvex::SystemArguments arguments(argc, argv);
  const int status = morvex::RunMorvexPack(host, arguments.Count(), arguments.Values());
  morvex::HoldOwnConsoleWindow(arguments);
  return status;
}
