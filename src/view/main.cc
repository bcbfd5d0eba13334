// main.cc: the morvex-view program: hands the command line to its run over the real host.
#include "platform/posix_host.h"
#include "view/view_run.h"

int main(int argc, char** argv) {
  morvex::PosixHost platform;
  return morvex::RunMorvexView(platform, argc, argv);
}
