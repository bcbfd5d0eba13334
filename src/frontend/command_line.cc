// command_line.cc: the options and the archive name.
#include "frontend/command_line.h"

namespace morvex {
int ParseCommandLine(int argc, char** argv, CommandLine& commandLine) {
  if (argc < 2) return -1;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '-') {
      const int letter = static_cast<unsigned char>(argument[1]) & 0xDF;
      if (letter == 'T') {
        commandLine.testFlag = 1;
      } else if (letter == 'V') {
        commandLine.listFlag = 1;
      } else {
        return -1;
      }
    } else {
      if (commandLine.archiveArgument != nullptr) return -1;
      commandLine.archiveArgument = argument;
    }
  }
  return commandLine.archiveArgument == nullptr ? -1 : 0;
}

}  // namespace morvex
