// run.cc: the start of a run: banner, command line, the archive opened; then the entry loop.
#include "frontend/run.h"

#include "frontend/command_line.h"
#include "frontend/entry_loop.h"
#include "frontend/messages.h"
#include "frontend/run_state.h"

namespace morvex {
namespace {

int Run(Host& platform, int argc, char** argv) {
  ConsoleOut console(platform);
  WriteBanner(console);
  CommandLine commandLine;
  if (ParseCommandLine(argc, argv, commandLine) != 0) return PrintUsage(platform);

  // Not on the heap: the two entry buffers are the only blocks a run takes before its first
  // entry, so running out of memory is always error 7 and never an exception nobody catches.
  RunState run(platform);
  run.listFlag = commandLine.listFlag;
  run.testFlag = commandLine.testFlag;
  if (const FatalError opened = OpenArchive(run, commandLine.archiveArgument);
      opened != kNoFatalError) {
    return FatalExit(platform, opened, run.errorArgument);
  }
  return RunEntryLoop(run);
}

}  // namespace

int RunMorvex(Host& platform, int argc, char** argv) {
  const int status = Run(platform, argc, argv);
  FlushConsole(platform);
  return status;
}

}  // namespace morvex
