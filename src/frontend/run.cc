// run.cc: the start of a run: banner, command line, the archive opened; then the entry loop.
#include "frontend/run.h"

#include "frontend/command_line.h"
#include "frontend/entry_loop.h"
#include "frontend/messages.h"
#include "frontend/run_state.h"

namespace morvex {
namespace {

int Run(Host& host, int argc, char** argv) {
  ConsoleOut console(host);
  WriteBanner(console);
  CommandLine commandLine;
  if (ParseCommandLine(argc, argv, commandLine) != 0) return PrintUsage(host);

  // Not on the heap: the two entry buffers are the only blocks a run takes before its first
  // entry, so running out of memory is always error 7 and never an exception nobody catches.
  RecoverInterruptedWrites(host, commandLine.archiveArgument);
  RunState run(host);
  run.listFlag = commandLine.listFlag;
  run.testFlag = commandLine.testFlag;
  if (const FatalError opened = OpenArchive(run, commandLine.archiveArgument);
      opened != kNoFatalError) {
    return FatalExit(host, opened, run.errorArgument);
  }
  return RunEntryLoop(run);
}

}  // namespace

int RunMorvex(Host& host, int argc, char** argv) {
  const int status = Run(host, argc, argv);
  FlushConsole(host);
  return status;
}

}  // namespace morvex
