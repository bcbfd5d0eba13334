// main.cc: the morvex-scan program: hands the command line to its run over the real host.
#include "platform/posix_host.h"
#include "scan/scan_run.h"

int main(int argc, char** argv) {
  morvex::PosixHost host;
  return morvex::RunScan(host, argc, argv);
}
