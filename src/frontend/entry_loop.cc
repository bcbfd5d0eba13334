// entry_loop.cc: the entry loop of a run of morvex.
#include "frontend/entry_loop.h"

#include "frontend/messages.h"

namespace morvex {

int RunEntryLoop(RunState& run) {
  // The listing takes precedence over testing.
  const ReportMode mode = run.listFlag != 0   ? ReportMode::List
                          : run.testFlag != 0 ? ReportMode::Test
                                              : ReportMode::Extract;
  ConsoleOut console(run.host);
  const FatalError result = ReportArchive(run, mode, console);
  CloseArchive(run);
  if (result != kNoFatalError) return FatalExit(run.host, result, run.errorArgument);
  return 0;
}

}  // namespace morvex
