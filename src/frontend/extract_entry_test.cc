// Tests of testing (-t) and extracting each entry: every report line, in order and byte for
// byte, and which entries become files.
#include "frontend/extract_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::FindFile;
using testing::kBanner;
using testing::MemoryRun;
using testing::RunInMemory;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::ToMemoryFiles;

constexpr char kArchiveLine[] = "\nKelpa archive: ARCHIVE \n\n";

MemoryRun RunOver(const std::vector<std::string>& arguments, const std::vector<Entry>& entries) {
  MemoryRun run =
      RunInMemory(arguments, ToMemoryFiles(SingleArchive("GAME", StreamBytes(entries))));
  EXPECT_EQ(run.liveBlocks, 0);
  return run;
}

Entry WithBadCrc(Entry entry) {
  entry.header.crc ^= 1;
  return entry;
}

Entry WithMethod(Entry entry, uint8_t method) {
  entry.header.method = method;
  return entry;
}

TEST(TestOrExtractEntry, TestModeReportsEachEntryAndGoesOn) {
  const MemoryRun run = RunOver({"-t", "GAME"}, {
                                                    StoredEntry("DEMO", 'B', SampleBytes(50, 1)),
                                                    WithBadCrc(StoredEntry("BAD", 'C', {1, 2})),
                                                    WithMethod(StoredEntry("ODD", 'C', {3}), 1),
                                                    StoredEntry("LAST", 'C', {}),
                                                });
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, std::string(kBanner) + kArchiveLine +
                             "Testing: DEMO     B   OK\n"
                             "Testing: BAD      C  error: file fails CRC check\n"
                             "Warning: unknown compression method for ODD      C (skipping)\n"
                             "Testing: LAST     C   OK\n");
  EXPECT_EQ(run.files.size(), 1u);  // only the archive
}

TEST(TestOrExtractEntry, ExtractModeWritesOnlyGoodEntries) {
  const MemoryRun run = RunOver({"GAME"}, {
                                              StoredEntry("DEMO", 'B', SampleBytes(50, 1)),
                                              WithBadCrc(StoredEntry("BAD", 'C', {1, 2})),
                                              WithMethod(StoredEntry("ODD", 'C', {3}), 2),
                                              WithMethod(StoredEntry("ODD", 'C', {3}), 255),
                                              StoredEntry("LAST", 'C', {}),
                                          });
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, std::string(kBanner) + kArchiveLine +
                             "Extracting: DEMO     B  ->  DEMO.$B\n"
                             "Extracting: BAD      C  error: file fails CRC check\n"
                             "Warning: unknown compression method for ODD      C (skipping)\n"
                             "Warning: unknown compression method for ODD      C (skipping)\n"
                             "Extracting: LAST     C  ->  LAST.$C\n");
  EXPECT_NE(FindFile(run.files, "DEMO.$B"), nullptr);
  EXPECT_EQ(FindFile(run.files, "BAD.$C"), nullptr);
  EXPECT_EQ(FindFile(run.files, "ODD.$C"), nullptr);
  EXPECT_NE(FindFile(run.files, "LAST.$C"), nullptr);
}

TEST(TestOrExtractEntry, ThirtyEighthEntryOfOneNameCannotBeSaved) {
  std::vector<Entry> entries;
  for (int i = 0; i < 39; ++i) entries.push_back(StoredEntry("SAME", 'C', SampleBytes(3, i)));
  const MemoryRun run = RunOver({"GAME"}, entries);
  EXPECT_EQ(run.exitStatus, 0);
  std::string expected = std::string(kBanner) + kArchiveLine;
  expected += "Extracting: SAME     C  ->  SAME.$C\n";
  for (const char* suffix = "0123456789abcdefghijklmnopqrstuvwxyz"; *suffix != '\0'; ++suffix) {
    expected += std::string("Extracting: SAME     C  ->  SAME.$C") + *suffix + "\n";
  }
  expected += "Extracting: SAME     C   Can't save: too popular file name... ;)\n";
  expected += "Extracting: SAME     C   Can't save: too popular file name... ;)\n";
  EXPECT_EQ(run.console, expected);
  EXPECT_EQ(run.files.size(), 1u + 37u);
  const MemoryFile* last = FindFile(run.files, "SAME.$Cz");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(last->bytes.begin() + 17, last->bytes.begin() + 20),
            entries[36].data);
}

}  // namespace
}  // namespace morvex
