// Tests of the whole-file reader: the limit is tested before anything is read, and each way a
// read can fail has its own result.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_host.h"

namespace morvex {
namespace {

TEST(ReadWholeFile, ReadsUpToTheLimitAndRefusesMoreUnread) {
  struct Case {
    const char* what;
    const char* name;
    long readBudget;  // bytes read before reads fail; -1: never
    WholeFileResult expected;
    uint64_t size;  // as reported, where known
  };
  const Case cases[] = {
      {"at the limit", "FIVE", -1, WholeFileResult::Read, 5},
      {"empty", "EMPTY", -1, WholeFileResult::Read, 0},
      // No byte may be read: the refusal must come from the size alone.
      {"one byte over the limit", "SIX", 0, WholeFileResult::TooLarge, 6},
      {"no such file", "NONE", -1, WholeFileResult::CantOpen, 0},
      {"a directory", "FOLDER", -1, WholeFileResult::CantOpen, 0},
      {"a read that comes up short", "FIVE", 3, WholeFileResult::CantRead, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files = {{"FIVE", {1, 2, 3, 4, 5}, false},
                                     {"SIX", {1, 2, 3, 4, 5, 6}, false},
                                     {"EMPTY", {}, false},
                                     {"FOLDER", {}, true}};
    MemoryHost host;
    host.memoryFiles = &files;
    host.readBytesUntilFailure = c.readBudget;
    std::vector<uint8_t> bytes = {9};
    uint64_t size = 0;
    EXPECT_EQ(ReadWholeFile(host, c.name, 5, bytes, size), c.expected);
    EXPECT_EQ(size, c.size);
    if (c.expected == WholeFileResult::Read) {
      EXPECT_EQ(bytes, std::vector<uint8_t>(files[c.size == 5 ? 0 : 2].bytes));
    }
  }
}

TEST(ReadWholeFile, ASizeThatCannotBeToldReadsNothingAndClosesTheFile) {
  std::vector<MemoryFile> files = {{"FIVE", {1, 2, 3, 4, 5}, false}};
  MemoryHost host;
  host.memoryFiles = &files;
  host.sizeQueryFails = true;
  host.readBytesUntilFailure = 100;  // what is left of it tells whether anything was read
  std::vector<uint8_t> bytes = {9};
  uint64_t size = 7;
  EXPECT_EQ(ReadWholeFile(host, "FIVE", 5, bytes, size), WholeFileResult::CantTellSize);
  EXPECT_EQ(host.readBytesUntilFailure, 100);
  EXPECT_EQ(bytes, std::vector<uint8_t>{9});
  EXPECT_EQ(host.openFiles, 0);
}

}  // namespace
}  // namespace morvex
