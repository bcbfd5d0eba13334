// command_line.h: morvex's options and its one archive name. The name's resolution to an
// archive is the session layer's (session.h), its extension's reading the archive floor's.
#pragma once

#include "archive/archive_name.h"
#include "frontend/session.h"

namespace morvex {

struct CommandLine {
  int listFlag = 0;                       // 1 with -v
  int testFlag = 0;                       // 1 with -t
  const char* archiveArgument = nullptr;  // the name as typed
};

// Reads the arguments after argv[0]: options -t and -v (only the letter after '-' counts, in
// either case) and exactly one name, in any order. Returns 0, or -1 when the usage text is due
// (no argument, another option letter, a second name, no name).
[[nodiscard]] int ParseCommandLine(int argc, char** argv, CommandLine& commandLine);

}  // namespace morvex
