// main.cc: the morvex program: hands the command line to the front end over the real host.
#include "frontend/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  morvex::Platform platform;
  return morvex::RunMorvex(platform, argc, argv);
}
