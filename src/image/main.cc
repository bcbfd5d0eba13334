// main.cc: the morvex-image program: hands the command line to its front end over the real host.
#include "image/image_run.h"
#include "platform/system_host.h"

int main(int argc, char** argv) {
  morvex::SystemHost host;
  morvex::SystemArguments arguments(argc, argv);
  const int status = morvex::RunMorvexImage(host, arguments.Count(), arguments.Values());
  morvex::HoldOwnConsoleWindow(arguments);
  return status;
}
