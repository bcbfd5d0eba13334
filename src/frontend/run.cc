// run.cc: the start of a run: banner, command line, archive name, buffers; then the entry loop.
#include "frontend/run.h"

#include <cstring>

#include "archive/fatal_error.h"
#include "frontend/command_line.h"
#include "frontend/entry_loop.h"
#include "frontend/messages.h"
#include "frontend/run_state.h"

namespace morvex {
namespace {

int Run(Host& platform, int argc, char** argv) {
  Print(platform,
        "MORVEX 1.0 - extract utility for Kelpa archives (ZX Spectrum)\n"
        "Lists, tests and extracts NAME.$Z and NAME.$Z0-9 volumes: stored and imploded files.\n");
  CommandLine commandLine;
  if (ParseCommandLine(argc, argv, commandLine) != 0) return PrintUsage(platform);

  // Not on the heap: the two entry buffers are the only blocks a run takes before its first
  // entry, so running out of memory is always error 7 and never an exception nobody catches.
  RunState run(platform);
  run.listFlag = commandLine.listFlag;
  run.testFlag = commandLine.testFlag;
  const char* errorArgument = nullptr;
  if (ResolveArchiveName(platform, commandLine.archiveArgument, run.stream, errorArgument) != 0) {
    return FatalExit(platform, kCantOpenArchive, errorArgument);
  }

  // Zero-filled, so that no run depends on what a fresh block happens to hold.
  run.inputBuffer = static_cast<uint8_t*>(AllocateBlock(platform, kEntryBufferSize));
  if (run.inputBuffer == nullptr) return FatalExit(platform, kInsufficientMemory, nullptr);
  run.outputBuffer = static_cast<uint8_t*>(AllocateBlock(platform, kEntryBufferSize));
  if (run.outputBuffer == nullptr) {
    ReleaseBlock(platform, run.inputBuffer);
    return FatalExit(platform, kInsufficientMemory, nullptr);
  }
  std::memset(run.inputBuffer, 0, kEntryBufferSize);
  std::memset(run.outputBuffer, 0, kEntryBufferSize);
  return RunEntryLoop(run);
}

}  // namespace

int RunMorvex(Host& platform, int argc, char** argv) {
  const int status = Run(platform, argc, argv);
  FlushConsole(platform);
  return status;
}

}  // namespace morvex
