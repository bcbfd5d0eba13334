// main.cc: the morvex-pack program: hands the command line to the packer over the real host.
#include "packer/pack_run.h"
#include "platform/posix_host.h"

int main(int argc, char** argv) {
  morvex::PosixHost platform;
  return morvex::RunMorvexPack(platform, argc, argv);
}
