// Tests of the entry loop: the archive line, the listing byte for byte with its ratios and
// totals, the end of the run, and the fatal errors that end it.
#include "frontend/entry_loop.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::kBanner;
using testing::RunInMemory;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StreamBytes;
using testing::ToMemoryFiles;
using testing::VolumeSet;

constexpr char kColumnHeader[] =
    " Length   Method    Size    Ratio   CRC-32    Type      Name\n"
    "-------  --------  ------  ------  --------  ------  ----------\n";
constexpr char kTotalsRule[] = "-------            ------  ------                    ----------\n";

// An entry for listing: the header as given, `packedSize` bytes of data that are never unpacked.
Entry Listed(const char* name, uint8_t type, uint16_t start, uint16_t length, uint8_t sectors,
             uint16_t packedSize, uint32_t crc, uint8_t method, uint8_t flags) {
  Entry entry;
  entry.header = {name, type, start, length, sectors, packedSize, crc, method, flags};
  entry.data = SampleBytes(packedSize, packedSize);
  return entry;
}

std::string ListingOf(const std::vector<Entry>& entries, int* status = nullptr) {
  const testing::MemoryRun run = RunInMemory(
      {"-v", "GAMES"}, ToMemoryFiles(SingleArchive("GAMES", StreamBytes(entries), "GAMES")));
  EXPECT_EQ(run.liveBlocks, 0);
  if (status != nullptr) *status = run.exitStatus;
  return run.console;
}

TEST(EntryLoop, ListsRowsAndTotalsByteForByte) {
  const std::vector<Entry> entries = {
      // name, type, start, length, sectors, packedSize, crc, method, flags
      Listed("SCREEN", 'C', 16384, 6912, 27, 6912, 0x1a2b3c4d, 0, 0),
      Listed("README", 'C', 0, 1000, 4, 500, 0x0000abcd, 3, 1),
      Listed("ODD", 'B', 96, 0, 1, 124, 0xffffffff, 9, 0xFE),  // 100 bytes, unknown method
  };
  int status = -2;
  const std::string listing = ListingOf(entries, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listing, std::string(kBanner) + "\nKelpa archive: GAMES   \n\n" + kColumnHeader +
                         "   6912   Stored     6912    0.0%  1a2b3c4d  binary  SCREEN   C\n"
                         "   1000   Implode     500   50.0%      abcd   text   README   C\n"
                         "    100   Unknown     124  -24.0%  ffffffff  binary  ODD      B\n" +
                         kTotalsRule +
                         // 8012 bytes in 7536: 1000 - 7536000 / 8012 = 60
                         "   8012              7536    6.0%                             3\n");
}

TEST(EntryLoop, RatioIsTheSavingInTenthsOfAPercent) {
  struct Case {
    const char* what;
    uint16_t length;  // of type C, so the unpacked size when the sectors agree
    uint8_t sectors;
    uint16_t packedSize;
    const char* row;
  };
  const Case cases[] = {
      {"500 of 1000", 1000, 4, 500,
       "   1000   Stored      500   50.0%         1  binary  X        C\n"},
      {"333 of 1000", 1000, 4, 333,
       "   1000   Stored      333   66.7%         1  binary  X        C\n"},
      {"1 of 3", 3, 1, 1, "      3   Stored        1   66.7%         1  binary  X        C\n"},
      {"equal", 6912, 27, 6912,
       "   6912   Stored     6912    0.0%         1  binary  X        C\n"},
      {"999 of 1000", 1000, 4, 999,
       "   1000   Stored      999    0.1%         1  binary  X        C\n"},
      {"0 of 1000", 1000, 4, 0,
       "   1000   Stored        0  100.0%         1  binary  X        C\n"},
      {"-24", 1000, 4, 1024, "   1000   Stored     1024   -2.4%         1  binary  X        C\n"},
      {"-5", 1000, 4, 1005, "   1000   Stored     1005   -0.5%         1  binary  X        C\n"},
      {"-1000", 1000, 4, 2000,
       "   1000   Stored     2000  -100.0%         1  binary  X        C\n"},
      {"unpacked 0", 0, 0, 50, "      0   Stored       50    0.0%         1  binary  X        C\n"},
      {"65535 of 1", 1, 1, 65535,
       "      1   Stored    65535  -6553400.0%         1  binary  X        C\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Entry entry = Listed("X", 'C', 0, c.length, c.sectors, c.packedSize, 1, 0, 0);
    std::string listing;
    if (c.packedSize > 65280 - 22) {
      listing = RunInMemory({"-v", "GAMES"},
                            ToMemoryFiles(VolumeSet("GAMES", StreamBytes({entry}), "GAMES")))
                    .console;
    } else {
      listing = ListingOf({entry});
    }
    const std::string prefix =
        std::string(kBanner) + "\nKelpa archive: GAMES   \n\n" + kColumnHeader;
    ASSERT_EQ(listing.compare(0, prefix.size(), prefix), 0) << listing;
    const std::size_t rowEnd = listing.find('\n', prefix.size());
    EXPECT_EQ(listing.substr(prefix.size(), rowEnd + 1 - prefix.size()), c.row);
  }
}

TEST(EntryLoop, TotalsOfEntriesWithNothingToUnpackShowNoSaving) {
  const std::string listing = ListingOf({
      // name, type, start, length, sectors, packedSize, crc, method, flags
      Listed("A", 'C', 0, 500, 0, 10, 0xffffffff, 0, 0),
      Listed("B", 'C', 0, 0, 0, 0, 0xffffffff, 0, 1),
  });
  EXPECT_EQ(listing, std::string(kBanner) + "\nKelpa archive: GAMES   \n\n" + kColumnHeader +
                         "      0   Stored       10    0.0%  ffffffff  binary  A        C\n"
                         "      0   Stored        0    0.0%  ffffffff   text   B        C\n" +
                         kTotalsRule +
                         "      0                10    0.0%                             2\n");
}

TEST(EntryLoop, ListingCutShortPrintsItsTotalsBeforeTheError) {
  std::vector<uint8_t> stream = StreamBytes({
      // name, type, start, length, sectors, packedSize, crc, method, flags
      Listed("ONE", 'C', 0, 100, 1, 100, 0x12345678, 0, 0),
      Listed("TWO", 'C', 0, 100, 1, 100, 0x12345678, 0, 0),
  });
  stream.resize(stream.size() - 1);  // the second entry lacks its last byte
  const testing::MemoryRun run =
      RunInMemory({"-v", "GAMES"}, ToMemoryFiles(SingleArchive("GAMES", stream, "GAMES")));
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.console, std::string(kBanner) + "\nKelpa archive: GAMES   \n\n" + kColumnHeader +
                             "    100   Stored      100    0.0%  12345678  binary  ONE      C\n" +
                             kTotalsRule +
                             "    100               100    0.0%                             1\n"
                             "\nError: unexpected archive end\n");
  EXPECT_EQ(run.liveBlocks, 0);
}

TEST(EntryLoop, ListingWinsOverTestingAndUnpacksNothing) {
  // A CRC that fails and an imploded entry: neither is looked at when listing.
  const std::vector<Entry> entries = {
      // name, type, start, length, sectors, packedSize, crc, method, flags
      Listed("BAD", 'C', 0, 10, 1, 10, 0, 0, 0),
      Listed("PACKED", 'C', 0, 100, 1, 10, 0, 3, 0),
  };
  const std::vector<MemoryFile> files =
      ToMemoryFiles(SingleArchive("GAMES", StreamBytes(entries), "GAMES"));
  const testing::MemoryRun both = RunInMemory({"-t", "-v", "GAMES"}, files);
  const testing::MemoryRun listed = RunInMemory({"-v", "GAMES"}, files);
  EXPECT_EQ(both.exitStatus, 0);
  EXPECT_EQ(both.console, listed.console);
  EXPECT_EQ(both.files.size(), files.size());  // nothing written
}

TEST(EntryLoop, FatalErrorsEndTheRunWithTheirMessages) {
  const std::vector<uint8_t> stream = StreamBytes({testing::StoredEntry("A", 'C', {1, 2, 3})});
  struct Case {
    const char* what;
    std::vector<testing::Volume> volumes;
    const char* argument;
    int status;
    const char* error;
  };
  std::vector<testing::Volume> badSize = SingleArchive("GAMES", stream);
  badSize[0].file.fileSize = 274;
  std::vector<testing::Volume> badMarker = SingleArchive("GAMES", stream);
  badMarker[0].file.type = 'z';
  // A full first volume that ends inside the second entry's data, with no GAMES.$Z1.
  std::vector<uint8_t> longStream =
      StreamBytes({testing::StoredEntry("A", 'C', SampleBytes(65000, 1)),
                   testing::StoredEntry("B", 'C', SampleBytes(1000, 2))});
  longStream.resize(65280);
  // Ten full volumes, each one entry: the next header would need an eleventh.
  std::vector<uint8_t> tenVolumes;
  for (int i = 0; i < 10; ++i) {
    const std::vector<uint8_t> part =
        StreamBytes({testing::StoredEntry("P", 'C', SampleBytes(65280 - 22, i))});
    tenVolumes.insert(tenVolumes.end(), part.begin(), part.end());
  }
  const Case cases[] = {
      {"invalid Hobeta file", badSize, "GAMES", 2, "\nError: invalid Hobeta file GAMES.$Z\n"},
      {"not an archive", badMarker, "GAMES", 6, "\nError: GAMES.$Z isn't a Kelpa archive!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::MemoryRun run = RunInMemory({"-t", c.argument}, ToMemoryFiles(c.volumes));
    EXPECT_EQ(run.exitStatus, c.status);
    // The first volume fails: no archive line.
    EXPECT_EQ(run.console, kBanner + std::string(c.error));
    EXPECT_EQ(run.liveBlocks, 0);
  }
  {
    SCOPED_TRACE("probably missing volume");
    const testing::MemoryRun run =
        RunInMemory({"-v", "GAMES"}, ToMemoryFiles(VolumeSet("GAMES", longStream, "GAMES")));
    EXPECT_EQ(run.exitStatus, 4);
    const std::string error =
        "  65000             65000    0.0%                             1\n"
        "\nError: probably missing volume GAMES.$Z1\n";
    ASSERT_GE(run.console.size(), error.size());
    EXPECT_EQ(run.console.substr(run.console.size() - error.size()), error);
  }
  {
    SCOPED_TRACE("too long archive");
    const testing::MemoryRun run =
        RunInMemory({"-t", "LONG.$Z0"}, ToMemoryFiles(VolumeSet("LONG", tenVolumes)));
    EXPECT_EQ(run.exitStatus, 5);
    std::string expected = std::string(kBanner) + "\nKelpa archive: ARCHIVE \n\n";
    for (int i = 0; i < 10; ++i) expected += "Testing: P        C   OK\n";
    EXPECT_EQ(run.console, expected + "\nError: too long archive (10 volumes max!)\n");
  }
}

TEST(EntryLoop, StreamWithNoEntryLeftPrintsNothing) {
  // A valid volume always carries a byte, so this is the loop started where a stream ends.
  for (const int listFlag : {0, 1}) {
    SCOPED_TRACE(listFlag);
    std::vector<MemoryFile> files = ToMemoryFiles(SingleArchive("GAMES", {1, 2, 3}));
    std::string console;
    MemoryHost host;
    host.memoryFiles = &files;
    host.console = &console;
    auto run = std::make_unique<RunState>(host);
    run->listFlag = listFlag;
    std::strcpy(run->stream.archiveName, "GAMES.$Z");
    run->stream.mode = ArchiveMode::Single;
    uint8_t taken[3];
    ASSERT_EQ(ReadStream(run->stream, host, taken, 3), -1);
    run->inputBuffer = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
    run->outputBuffer = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
    EXPECT_EQ(RunEntryLoop(*run), 0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_FALSE(IsOpen(run->stream.volumeFile));
  }
}

TEST(SavingRatio, TruncatesTheQuotient) {
  EXPECT_EQ(SavingRatio(500, 1000), 500);
  EXPECT_EQ(SavingRatio(333, 1000), 667);
  EXPECT_EQ(SavingRatio(1, 3), 667);
  EXPECT_EQ(SavingRatio(1024, 1000), -24);
  EXPECT_EQ(SavingRatio(1005, 1000), -5);
  EXPECT_EQ(SavingRatio(2000, 1000), -1000);
  EXPECT_EQ(SavingRatio(7, 0), 0);
  // The largest totals an archive of ten volumes can reach stay within 32 bits.
  EXPECT_EQ(SavingRatio(652800, 652800), 0);
}

}  // namespace
}  // namespace morvex
