// memory_run.cc: runs morvex over in-memory files.
#include "support/memory_run.h"

#include <gtest/gtest.h>

#include "frontend/run.h"
#include "platform/memory_host.h"

namespace morvex::testing {

MemoryRun RunInMemory(const std::vector<std::string>& arguments, std::vector<MemoryFile> files,
                      const MemoryRunOptions& options) {
  MemoryRun run;
  run.files = std::move(files);
  MemoryHost host;
  host.memoryFiles = &run.files;
  host.console = &run.console;
  host.allocationsUntilRefusal = options.allocationsUntilRefusal;
  host.writeBytesUntilFailure = options.writeBytesUntilFailure;
  host.readBytesUntilFailure = options.readBytesUntilFailure;
  std::vector<std::string> copies{"morvex"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  run.exitStatus = RunMorvex(host, static_cast<int>(copies.size()), argv.data());
  run.liveBlocks = host.liveBlocks;
  // Every run, whatever its end, closes each file it opened or created.
  EXPECT_EQ(host.openFiles, 0) << "the run left files open";
  return run;
}

const MemoryFile* FindFile(const std::vector<MemoryFile>& files, const std::string& name) {
  for (const MemoryFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

}  // namespace morvex::testing
