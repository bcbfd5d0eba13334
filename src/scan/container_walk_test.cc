#include "scan/container_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_host.h"
#include "platform/system_host.h"
#include "scan/collection_finder.h"
#include "scan/scan_report.h"
#include "scan/scan_worker.h"
#include "support/archive_builder.h"
#include "support/container_builder.h"
#include "support/run_binary.h"

namespace morvex {
namespace {

using testing::BuildContainer;
using testing::ContainerFormat;
using testing::FileMember;

// The lines the archives of a zip give when its members wait in memory and when every one
// waits in the temporary file: the same.
TEST(ContainerWalk, MembersInTheTemporaryFileReadAsInMemory) {
  if (!testing::ContainerWritingBuilt()) GTEST_SKIP() << "built without libarchive";
  testing::TemporaryDirectory directory;
  std::vector<testing::BuiltMember> members;
  for (int i = 0; i < 3; ++i) {
    std::string name = "A";  // built in steps: GCC 12 misreads "A" + std::to_string(i)
    name += std::to_string(i);
    const std::vector<testing::Volume> volumes = testing::SingleArchive(
        name,
        testing::StreamBytes({testing::StoredEntry("ONE", 'C', testing::SampleBytes(900, i))}),
        name);
    std::string path = "f";
    path += std::to_string(i);
    members.push_back(
        FileMember(path + "/" + volumes[0].fileName, testing::HobetaBytes(volumes[0].file)));
  }
  testing::WriteBytes(directory.File("c.zip"), BuildContainer(ContainerFormat::Zip, members));
  SystemHost host;
  std::vector<std::string> lines[2];
  for (int spilled = 0; spilled < 2; ++spilled) {
    FindOptions options;
    options.membersInMemory = spilled == 1 ? 0 : kMembersInMemory;
    FindResult found;
    FindArchives(host, {directory.File("c.zip")}, options, found);
    ASSERT_EQ(found.jobs.size(), 3U);
    CheckWorkspace workspace;
    ASSERT_TRUE(OpenWorkspace(host, workspace));
    for (const ScanJob& job : found.jobs) {
      EXPECT_EQ(job.volumes.at(0).source.spilled != nullptr, spilled == 1);
      ImageCache cache;
      lines[spilled].push_back(ArchiveLine(job, RunJob(host, job, {}, workspace, cache), false));
    }
    CloseWorkspace(workspace);
  }
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_NE(lines[0][0].find("c.zip/f0/A0.$Z: A0: 1 volume, 1 entry, 1 good, 0 failed"),
            std::string::npos)
      << lines[0][0];
}

// One open of the container for all its members, found and read: the cost of a zip grows with
// its members, not with their square.
TEST(ContainerWalk, AContainerIsOpenedOnceForAllItsMembers) {
  if (!testing::ContainerWritingBuilt()) GTEST_SKIP() << "built without libarchive";
  std::vector<testing::BuiltMember> members;
  for (int i = 0; i < 60; ++i) {
    std::string name = "B";
    name += std::to_string(i);
    const std::vector<testing::Volume> volumes = testing::SingleArchive(
        name,
        testing::StreamBytes({testing::StoredEntry("ONE", 'C', testing::SampleBytes(300, i))}),
        name);
    members.push_back(FileMember(volumes[0].fileName, testing::HobetaBytes(volumes[0].file)));
  }
  std::vector<MemoryFile> files{{"coll.zip", BuildContainer(ContainerFormat::Zip, members), false}};
  MemoryHost host;
  host.memoryFiles = &files;
  FindResult found;
  FindArchives(host, {"coll.zip"}, FindOptions{}, found);
  EXPECT_TRUE(found.problems.empty());
  ASSERT_EQ(found.jobs.size(), 60U);
  CheckWorkspace workspace;
  ASSERT_TRUE(OpenWorkspace(host, workspace));
  for (const ScanJob& job : found.jobs) {
    ImageCache cache;
    const JobResult result = RunJob(host, job, {}, workspace, cache);
    EXPECT_EQ(result.archive.entries.size(), 1U) << job.shown;
  }
  CloseWorkspace(workspace);
  EXPECT_EQ(host.opens, 1);
  EXPECT_EQ(host.openFiles, 0);
}

}  // namespace
}  // namespace morvex
