// main.cc: the morvex-image program: hands the command line to its front end over the real host.
#include "image/image_run.h"
#include "platform/posix_host.h"

int main(int argc, char** argv) {
  morvex::PosixHost platform;
  return morvex::RunMorvexImage(platform, argc, argv);
}
