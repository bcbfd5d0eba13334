// Tests of the atomic output: a set of files appears whole under its final names or not at all,
// never over what stands there, and every failure leaves the folder as it was.
#include "platform/atomic_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/memory_host.h"

namespace morvex {
namespace {

// An in-memory folder; removed files leave a nameless slot, which Contents passes over.
struct Folder {
  std::vector<MemoryFile> files;
  MemoryHost host;
  Folder() { host.memoryFiles = &files; }
  void Put(const std::string& name, std::vector<uint8_t> bytes, bool isDirectory = false) {
    files.push_back(MemoryFile{name, std::move(bytes), isDirectory});
  }
  std::map<std::string, std::vector<uint8_t>> Contents() const {
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const MemoryFile& file : files) {
      if (!file.name.empty() && file.name[0] != '\0') contents[file.name] = file.bytes;
    }
    return contents;
  }
};

const std::vector<uint8_t> kFirst = {1, 2, 3};
const std::vector<uint8_t> kSecond = {4, 5, 6, 7};

TEST(AtomicOutput, FinalNamesAppearOnlyAtTheCommitAndAllAtOnce) {
  Folder folder;
  AtomicOutput output;
  output.temporarySuffix = ".part";
  ASSERT_EQ(AddOutputFile(folder.host, output, "A.$Z0", kFirst), OutputResult::Written);
  ASSERT_EQ(AddOutputFile(folder.host, output, "A.$Z1", kSecond), OutputResult::Written);
  using Contents = std::map<std::string, std::vector<uint8_t>>;
  EXPECT_EQ(folder.Contents(), (Contents{{"A.$Z0.part", kFirst}, {"A.$Z1.part", kSecond}}));
  EXPECT_EQ(folder.host.folderSyncs, 0);
  ASSERT_EQ(CommitOutput(folder.host, output), OutputResult::Written);
  EXPECT_EQ(folder.Contents(), (Contents{{"A.$Z0", kFirst}, {"A.$Z1", kSecond}}));
  // Each file reached the disk before its rename, and the folder after the renames.
  EXPECT_EQ(folder.host.syncs, 2);
  EXPECT_EQ(folder.host.folderSyncs, 1);
  AbandonOutput(folder.host, output);  // after a commit: nothing to take back
  EXPECT_EQ(folder.Contents(), (Contents{{"A.$Z0", kFirst}, {"A.$Z1", kSecond}}));
}

TEST(AtomicOutput, WrittenInPiecesAsWhole) {
  Folder folder;
  AtomicOutput output;
  ASSERT_EQ(BeginOutputFile(folder.host, output, "OUT"), OutputResult::Written);
  ASSERT_EQ(WriteOutput(folder.host, output, kFirst.data(), kFirst.size()), OutputResult::Written);
  ASSERT_EQ(WriteOutput(folder.host, output, kSecond.data(), kSecond.size()),
            OutputResult::Written);
  ASSERT_EQ(FinishOutputFile(folder.host, output), OutputResult::Written);
  ASSERT_EQ(CommitOutput(folder.host, output), OutputResult::Written);
  const std::vector<uint8_t> joined = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(folder.Contents(), (std::map<std::string, std::vector<uint8_t>>{{"OUT", joined}}));
}

TEST(AtomicOutput, TakenTemporaryNamesArePassedByAndLeftAlone) {
  Folder folder;
  folder.Put("OUT.tmp", {9});
  for (int i = 1; i < 5; ++i) folder.Put("OUT.tmp" + std::to_string(i), {9});
  AtomicOutput output;
  ASSERT_EQ(AddOutputFile(folder.host, output, "OUT", kFirst), OutputResult::Written);
  EXPECT_EQ(output.files[0].temporaryName, "OUT.tmp5");
  ASSERT_EQ(CommitOutput(folder.host, output), OutputResult::Written);
  const auto contents = folder.Contents();
  EXPECT_EQ(contents.size(), 6u);
  EXPECT_EQ(contents.at("OUT"), kFirst);
  EXPECT_EQ(contents.at("OUT.tmp"), std::vector<uint8_t>{9});
  EXPECT_EQ(contents.at("OUT.tmp4"), std::vector<uint8_t>{9});
}

// Each failure, at each step, leaves the folder exactly as it was before the set was begun.
TEST(AtomicOutput, EveryFailureLeavesTheFolderAsItWas) {
  struct Case {
    const char* what;
    void (*prepare)(Folder&);    // the folder before the set is begun
    long writeBudget;            // bytes written before writes fail; -1: never
    void (*meanwhile)(Folder&);  // what happens to the folder before the commit
    OutputResult expected;
    long failedFile;
  };
  const Case cases[] = {
      {"no temporary name is free",
       [](Folder& f) {
         f.Put("B.part", {8});
         for (int i = 1; i < 100; ++i) f.Put("B.part" + std::to_string(i), {8});
       },
       -1, [](Folder&) {}, OutputResult::CantCreate, 1},
      {"the disk fills up in the second file", [](Folder&) {}, 5, [](Folder&) {},
       OutputResult::CantWrite, 1},
      {"the disk fills up in the first file", [](Folder&) {}, 2, [](Folder&) {},
       OutputResult::CantWrite, 0},
      {"a file appears under the second name while writing", [](Folder&) {}, -1,
       [](Folder& f) { f.Put("B", {8}); }, OutputResult::NameTaken, 1},
      // A directory does not take a name, but no rename goes over it: the first file is in place
      // by then and must be taken back.
      {"a directory stands under the second name", [](Folder& f) { f.Put("B", {}, true); }, -1,
       [](Folder&) {}, OutputResult::CantRename, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    c.prepare(folder);
    const auto before = folder.Contents();
    folder.host.writeBytesUntilFailure = c.writeBudget;
    AtomicOutput output;
    output.temporarySuffix = ".part";
    OutputResult result = AddOutputFile(folder.host, output, "A", kFirst);
    if (result == OutputResult::Written) {
      result = AddOutputFile(folder.host, output, "B", kSecond);
    }
    if (result == OutputResult::Written) {
      c.meanwhile(folder);
      result = CommitOutput(folder.host, output);
      if (result == OutputResult::NameTaken) folder.files.pop_back();  // not the set's to keep
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(output.failedFile, c.failedFile);
    EXPECT_EQ(folder.Contents(), before);
    EXPECT_FALSE(IsOpen(output.files.back().handle));
    EXPECT_EQ(folder.host.openFiles, 0);
    // Taking back again touches nothing, not even what appears under a temporary name later.
    folder.Put("A.part", {7});
    AbandonOutput(folder.host, output);
    EXPECT_EQ(folder.Contents().count("A.part"), 1u);
  }
}

TEST(AtomicOutput, ReplacingIsOnlyWhenAskedFor) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "keep");
    Folder folder;
    folder.Put("OUT", {9});
    AtomicOutput output;
    output.replace = replace;
    ASSERT_EQ(AddOutputFile(folder.host, output, "OUT", kFirst), OutputResult::Written);
    EXPECT_EQ(CommitOutput(folder.host, output),
              replace ? OutputResult::Written : OutputResult::NameTaken);
    EXPECT_EQ(folder.Contents(), (std::map<std::string, std::vector<uint8_t>>{
                                     {"OUT", replace ? kFirst : std::vector<uint8_t>{9}}}));
  }
}

// A replacing commit of a set killed after any step, SIGKILL (everything left as it was) or
// SIGTERM (the temporary files removed by the interrupt): the next run's recovery leaves either
// the old set or the new set whole under its names, the journal gone, and no new file beside
// the old set.
TEST(AtomicOutput, AKilledCommitIsFinishedOrRolledBackByTheNextRun) {
  using Contents = std::map<std::string, std::vector<uint8_t>>;
  const Contents oldSet = {{"A.$Z0", {0}}, {"A.$Z1", {1}}, {"A.$Z2", {2}}};
  const Contents newSet = {{"A.$Z0", {10}}, {"A.$Z1", {11}}};
  std::vector<std::vector<MemoryFile>> states;
  {
    Folder folder;
    for (const auto& [name, bytes] : oldSet) folder.Put(name, bytes);
    folder.host.afterChange = [&] { states.push_back(folder.files); };
    AtomicOutput output;
    output.replace = true;
    output.alsoReplace = {"A.$Z2"};
    for (const auto& [name, bytes] : newSet) {
      ASSERT_EQ(AddOutputFile(folder.host, output, name, bytes), OutputResult::Written);
    }
    ASSERT_EQ(CommitOutput(folder.host, output), OutputResult::Written);
    folder.host.afterChange = nullptr;
    EXPECT_EQ(folder.Contents(), newSet);
  }
  ASSERT_GT(states.size(), 10u);
  for (const bool interrupted : {false, true}) {
    for (std::size_t step = 0; step < states.size(); ++step) {
      SCOPED_TRACE((interrupted ? "SIGTERM after step " : "SIGKILL after step ") +
                   std::to_string(step));
      Folder folder;
      folder.files = states[step];
      if (interrupted) {
        for (MemoryFile& file : folder.files) {
          if (file.name.find(".tmp") != std::string::npos) file.name.assign(1, '\0');
        }
      }
      static_cast<void>(RecoverInterruptedCommit(folder.host, "A.$Z0"));
      Contents left = folder.Contents();
      EXPECT_EQ(left.count("A.$Z0.journal"), 0u);
      // Old files under their held names may stay only beside a whole new set; a temporary
      // file only where nothing removed it (SIGKILL) before the journal was written.
      Contents named;
      bool held = false;
      bool temporary = false;
      for (const auto& [name, bytes] : left) {
        held = held || name.find(".old") != std::string::npos;
        temporary = temporary || name.find(".tmp") != std::string::npos;
        if (name.find(".old") == std::string::npos && name.find(".tmp") == std::string::npos) {
          named[name] = bytes;
        }
      }
      EXPECT_TRUE(named == oldSet || named == newSet) << ::testing::PrintToString(left);
      if (named == oldSet) {
        EXPECT_FALSE(held) << ::testing::PrintToString(left);
      }
      if (interrupted) {
        EXPECT_FALSE(temporary) << ::testing::PrintToString(left);
      }
    }
  }
}

// One file replacing one: at every step the name holds the old file or the whole new one, so
// a kill at any moment leaves it whole, and nothing waits under a held name.
TEST(AtomicOutput, OneFileReplacingOneIsNeverAbsent) {
  Folder folder;
  folder.Put("disk.trd", kFirst);
  bool alwaysThere = true;
  folder.host.afterChange = [&] {
    const auto contents = folder.Contents();
    const auto found = contents.find("disk.trd");
    alwaysThere = alwaysThere && found != contents.end() &&
                  (found->second == kFirst || found->second == kSecond);
    for (const auto& [name, bytes] : contents)
      alwaysThere = alwaysThere && name.find(".old") == std::string::npos;
  };
  AtomicOutput output;
  output.replace = true;
  ASSERT_EQ(AddOutputFile(folder.host, output, "disk.trd", kSecond), OutputResult::Written);
  ASSERT_EQ(CommitOutput(folder.host, output), OutputResult::Written);
  folder.host.afterChange = nullptr;
  EXPECT_TRUE(alwaysThere);
  EXPECT_EQ(folder.Contents(),
            (std::map<std::string, std::vector<uint8_t>>{{"disk.trd", kSecond}}));
}

}  // namespace
}  // namespace morvex
