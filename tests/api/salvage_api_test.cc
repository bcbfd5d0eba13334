// Tests of the C interface's salvage iterator: over a set with a volume missing and over an
// undamaged one, its findings are the salvage reader's, its files morvex's, its reasons words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "morvex/morvex.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<testing::Entry> Entries(std::size_t count) {
  std::vector<testing::Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "S";
    name += std::to_string(i);
    entries.push_back(testing::StoredEntry(name, 'C', testing::SampleBytes(9000, 1 + i)));
  }
  return entries;
}

struct Findings {
  std::vector<morvex_finding> findings;
  std::vector<Bytes> files;  // of the recovered entries, in order
};

Findings SalvageAll(const std::vector<testing::Volume>& volumes, std::size_t skip, int flags) {
  std::vector<Bytes> bytes;
  for (const testing::Volume& volume : volumes) bytes.push_back(testing::HobetaBytes(volume.file));
  std::vector<morvex_volume> given;
  for (std::size_t k = 0; k < volumes.size(); ++k) {
    if (k != skip) given.push_back({volumes[k].fileName.c_str(), bytes[k].data(), bytes[k].size()});
  }
  morvex_salvage* salvage = nullptr;
  Findings result;
  EXPECT_EQ(morvex_salvage_open(given.data(), given.size(), flags, &salvage), MORVEX_OK);
  morvex_finding finding;
  while (morvex_salvage_next(salvage, &finding) == MORVEX_OK) {
    result.findings.push_back(finding);
    if (finding.kind == MORVEX_FINDING_RECOVERED) {
      result.files.emplace_back(finding.file, finding.file + finding.file_size);
    }
  }
  EXPECT_STREQ(morvex_salvage_archive_name(salvage), skip == 0 ? "" : "ARCHIVE ");
  morvex_salvage_close(salvage);
  return result;
}

TEST(SalvageApi, UndamagedSetGivesMorvexFiles) {
  const std::vector<testing::Volume> volumes =
      testing::VolumeSet("SET", testing::StreamBytes(Entries(20)));
  ASSERT_EQ(volumes.size(), 3u);
  const Findings findings = SalvageAll(volumes, volumes.size(), 0);
  const testing::MemoryRun run = testing::RunInMemory({"SET.$Z0"}, testing::ToMemoryFiles(volumes));
  ASSERT_EQ(run.exitStatus, 0);
  std::vector<Bytes> written;
  for (std::size_t i = volumes.size(); i < run.files.size(); ++i)
    written.push_back(run.files[i].bytes);
  EXPECT_EQ(findings.files, written);
  for (const morvex_finding& finding : findings.findings) {
    EXPECT_EQ(finding.kind, MORVEX_FINDING_RECOVERED);
    EXPECT_EQ(finding.reason, MORVEX_REASON_NONE);
  }
}

TEST(SalvageApi, MissingVolumeIsSkippedAndTheRestComesBack) {
  const std::vector<testing::Volume> volumes =
      testing::VolumeSet("SET", testing::StreamBytes(Entries(20)));
  const Findings findings = SalvageAll(volumes, 1, 0);
  bool sawMissing = false;
  uint32_t expectedIndex = 0;
  for (const morvex_finding& finding : findings.findings) {
    if (finding.kind == MORVEX_FINDING_SKIPPED) {
      EXPECT_EQ(finding.entry.display_name[0], '\0');
      if (finding.reason == MORVEX_SKIPPED_MISSING_VOLUME) {
        EXPECT_EQ(finding.volume, 1u);
        EXPECT_EQ(finding.offset, 0u);
        EXPECT_EQ(finding.length, 65280u);
        EXPECT_STREQ(morvex_finding_reason_word(finding.reason), "missing-volume");
        sawMissing = true;
      }
    } else {
      EXPECT_EQ(finding.entry.index, expectedIndex++);
    }
  }
  EXPECT_TRUE(sawMissing);
  // Entries of 9022 bytes: 0 to 6 lie wholly in volume 0, 15 to 19 wholly in volume 2.
  EXPECT_EQ(findings.files.size(), 7u + 5u);
}

TEST(SalvageApi, RefusesWhatItCannotPlace) {
  const uint8_t byte = 0;
  morvex_salvage* salvage = nullptr;
  const morvex_volume twice[] = {{"A.$Z1", &byte, 1}, {"A.$z1", &byte, 1}};
  EXPECT_EQ(morvex_salvage_open(twice, 2, 0, &salvage), MORVEX_INVALID_ARGUMENT);
  const morvex_volume other[] = {{"A.TXT", &byte, 1}};
  EXPECT_EQ(morvex_salvage_open(other, 1, 0, &salvage), MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(salvage, nullptr);
  EXPECT_EQ(morvex_salvage_open(nullptr, 0, 0, nullptr), MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_salvage_next(nullptr, nullptr), MORVEX_INVALID_ARGUMENT);
  morvex_salvage_close(nullptr);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Heap bytes in use, as the C library counts them: every block the handle takes (its own record,
// the copies of the volumes, the reader's buffers, the decoder's tables, the current file) is
// counted here until it is given back.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

TEST(SalvageApi, ClosingGivesBackEverythingTheHandleTook) {
  const std::vector<testing::Volume> volumes =
      testing::VolumeSet("SET", testing::StreamBytes(Entries(20)));
  std::vector<Bytes> bytes;
  for (const testing::Volume& volume : volumes) bytes.push_back(testing::HobetaBytes(volume.file));
  // Volume 1 left out, so that the findings include lost entries and a skipped range.
  const morvex_volume given[] = {{volumes[0].fileName.c_str(), bytes[0].data(), bytes[0].size()},
                                 {volumes[2].fileName.c_str(), bytes[2].data(), bytes[2].size()}};
  for (const int flags : {0, MORVEX_SALVAGE_KEEP_DAMAGED}) {
    for (const int findingsRead : {0, 3, 1000}) {
      SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(findingsRead));
      const std::size_t before = HeapInUse();
      morvex_salvage* salvage = nullptr;
      ASSERT_EQ(morvex_salvage_open(given, 2, flags, &salvage), MORVEX_OK);
      EXPECT_GT(HeapInUse(), before + 2 * 65280);  // its buffers at least
      morvex_finding finding;
      for (int i = 0; i < findingsRead && morvex_salvage_next(salvage, &finding) == MORVEX_OK;) {
        ++i;
      }
      morvex_salvage_close(salvage);
      EXPECT_EQ(HeapInUse(), before);
    }
  }
}
#endif

}  // namespace
}  // namespace morvex
