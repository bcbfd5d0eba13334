// memory_run.h: one whole run of morvex inside the test process, over in-memory files and a
// captured console, with the host's fault budgets at hand.
#pragma once

#include <string>
#include <vector>

#include "platform/memory_host.h"
#include "platform/platform.h"

namespace morvex::testing {

// The two lines every run prints first.
inline constexpr char kBanner[] =
    "MORVEX 1.0 - extract utility for Kelpa archives (ZX Spectrum)\n"
    "Lists, tests and extracts NAME.$Z and NAME.$Z0-9 volumes: stored and imploded files.\n";

struct MemoryRunOptions {
  long allocationsUntilRefusal = -1;
  long writeBytesUntilFailure = -1;
  long readBytesUntilFailure = -1;
};

struct MemoryRun {
  int exitStatus = 0;             // as RunMorvex returned it: -1 after the usage text
  std::string console;            // everything printed
  std::vector<MemoryFile> files;  // the files after the run, those it created appended
  long liveBlocks = 0;            // heap blocks not given back
};

// Runs morvex with `arguments` (argv[0] is added) over `files`.
MemoryRun RunInMemory(const std::vector<std::string>& arguments, std::vector<MemoryFile> files,
                      const MemoryRunOptions& options = {});

// The file of that name, or nullptr.
const MemoryFile* FindFile(const std::vector<MemoryFile>& files, const std::string& name);

}  // namespace morvex::testing
