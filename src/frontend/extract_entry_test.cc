// Tests of testing (-t) and extracting each entry: every report line, in order and byte for
// byte, and which entries become files.
#include "frontend/session.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explode/crc32.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::FindFile;
using testing::ImplodedEntry;
using testing::ImplodedFromTokens;
using testing::kBanner;
using testing::MemoryRun;
using testing::RunInMemory;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::ToMemoryFiles;

// Runs the whole front end over archives built in memory, then compares the console text, the exit
// status and the files left behind. Most cases go through RunOver, with WithBadCrc and WithMethod
// spoiling single header fields of otherwise good entries. Words supplies compressible text, and
// Extracted builds the file that an entry should become. A good entry often follows a bad one, to
// show that one failure does not stop the run.
constexpr char kArchiveLine[] = "\nKelpa archive: ARCHIVE \n\n";

// Packs the entries into a one-volume archive named GAME and runs the given command line over it.
// The block count is checked here, so each test that uses this helper also proves that the run
// freed its memory, whatever became of its entries.
MemoryRun RunOver(const std::vector<std::string>& arguments, const std::vector<Entry>& entries) {
  MemoryRun run =
      RunInMemory(arguments, ToMemoryFiles(SingleArchive("GAME", StreamBytes(entries))));
  EXPECT_EQ(run.liveBlocks, 0);
  return run;
}

// Flipping one bit is enough to make the stored CRC differ from the right one, while the data and
// its length stay as they were. The CRC check is then the only step that can object.
Entry WithBadCrc(Entry entry) {
  entry.header.crc ^= 1;
  return entry;
}

// Changes the method byte alone. The entry's data stays in the stream, so a skipped entry must
// still be passed over correctly for the next one to be found.
Entry WithMethod(Entry entry, uint8_t method) {
  entry.header.method = method;
  return entry;
}

// Good, damaged, unknown and empty entries follow each other in one archive. Neither the CRC
// failure nor the unknown method changes the exit status, and the empty LAST entry still passes
// its check.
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

// Two unknown methods are tried, 2 and the largest byte value 255; each gives the same warning and
// no file. The names also show the mapping from the report to the disk: DEMO of type B becomes
// DEMO.$B.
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

// One name has 37 forms: the bare SAME.$C and 36 suffixed ones, 0 to 9 and then a to z. Of the 39
// entries the last two therefore find nothing free, and the second of them shows that the run goes
// on after the first refusal.
TEST(TestOrExtractEntry, ThirtyEighthEntryOfOneNameCannotBeSaved) {
  std::vector<Entry> entries;
  // The loop index is the seed of each entry's data, which lets the check at the end tell which
  // entry a file came from.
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
  // The archive itself counts as one file; the two refused entries add none.
  EXPECT_EQ(run.files.size(), 1u + 37u);
  const MemoryFile* last = FindFile(run.files, "SAME.$Cz");
  ASSERT_NE(last, nullptr);
  // Entry 0 takes the bare name and entry 1 the suffix 0, so entry 36 gets z. Its three data bytes
  // follow the 17-byte Hobeta header, at offsets 17 to 19.
  EXPECT_EQ(std::vector<uint8_t>(last->bytes.begin() + 17, last->bytes.begin() + 20),
            entries[36].data);
}

// Text that packs well: words from a small vocabulary.
std::vector<uint8_t> Words(std::size_t count, uint32_t seed) {
  // The words are five to nine characters long, so `count` picks give between 5 and 9 times
  // `count` bytes. The modulus below must match the number of words here.
  static const char* const kWords[] = {"spectrum ", "tape ", "loader ", "basic ", "screen\n"};
  std::vector<uint8_t> text;
  const std::vector<uint8_t> picks = SampleBytes(count, seed);
  for (const uint8_t pick : picks) {
    for (const char* c = kWords[pick % 5]; *c != '\0'; ++c)
      text.push_back(static_cast<uint8_t>(*c));
  }
  return text;
}

// The file an entry is extracted to: its Hobeta header, `data`, zero bytes to the sector end.
std::vector<uint8_t> Extracted(const Entry& entry, const std::vector<uint8_t>& data) {
  // The header fields come from the entry as it stands, including changes a test made to them. The
  // data is passed separately because an imploded entry holds only its packed bytes.
  testing::HobetaFile file;
  file.name = entry.header.name;
  file.type = entry.header.type;
  file.start = entry.header.start;
  file.length = entry.header.length;
  file.sectors = entry.header.sectors;
  file.data = data;
  return testing::HobetaBytes(file);
}

// Covers long text, short text and binary data, with a stored entry last to show that the two
// methods mix in one archive. The same entries are first tested and then extracted.
TEST(TestOrExtractEntry, ImplodedEntriesOfEveryTableSetAreUnpackedAndWritten) {
  // At five to nine bytes a word, 1500 words give at least 7500 bytes and 300 words at most 2700,
  // so the samples fall on their own sides of 5632 whatever the seed picks.
  const std::vector<uint8_t> longText = Words(1500, 1);  // 5632 bytes and more: long text
  const std::vector<uint8_t> shortText = Words(300, 2);  // below 5632: short text
  const std::vector<uint8_t> binary = SampleBytes(3000, 3);
  // If the vocabulary or the counts change, these stop the test before it silently covers the same
  // text case twice.
  ASSERT_GE(longText.size(), 5632u);
  ASSERT_LT(shortText.size(), 5632u);
  const std::vector<Entry> entries = {
      ImplodedEntry("LONG", 'T', 1, longText),
      ImplodedEntry("SHORT", 'T', 1, shortText),
      ImplodedEntry("BIN", 'C', 0, binary),
      StoredEntry("PLAIN", 'C', SampleBytes(10, 4)),
  };
  // Makes sure that the long text really was packed smaller.
  ASSERT_LT(entries[0].data.size(), longText.size());
  const MemoryRun tested = RunOver({"-t", "GAME"}, entries);
  EXPECT_EQ(tested.exitStatus, 0);
  EXPECT_EQ(tested.console, std::string(kBanner) + kArchiveLine +
                                "Testing: LONG     T   OK\n"
                                "Testing: SHORT    T   OK\n"
                                "Testing: BIN      C   OK\n"
                                "Testing: PLAIN    C   OK\n");
  const MemoryRun extracted = RunOver({"GAME"}, entries);
  EXPECT_EQ(extracted.exitStatus, 0);
  EXPECT_EQ(extracted.console, std::string(kBanner) + kArchiveLine +
                                   " Exploding: LONG     T  ->  LONG.$T\n"
                                   " Exploding: SHORT    T  ->  SHORT.$T\n"
                                   " Exploding: BIN      C  ->  BIN.$C\n"
                                   "Extracting: PLAIN    C  ->  PLAIN.$C\n");
  const std::pair<const char*, const std::vector<uint8_t>*> files[] = {
      {"LONG.$T", &longText}, {"SHORT.$T", &shortText}, {"BIN.$C", &binary}};
  // The index pairs files[i] with entries[i], so both lists must keep the same order. The stored
  // entry comes last and is left out.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i].first);
    const MemoryFile* file = FindFile(extracted.files, files[i].first);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->bytes, Extracted(entries[i], *files[i].second));
  }
}

TEST(TestOrExtractEntry, ImplodedEntryFailingItsCrcIsReportedAndNotWritten) {
  Entry entry = ImplodedEntry("BAD", 'C', 0, SampleBytes(500, 5));
  // Flips the highest bit where WithBadCrc flips the lowest, so a comparison that dropped either
  // end of the 32-bit value would be noticed.
  entry.header.crc ^= 0x80000000;
  const MemoryRun run = RunOver({"GAME"}, {entry, StoredEntry("NEXT", 'C', {7})});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, std::string(kBanner) + kArchiveLine +
                             " Exploding: BAD      C  error: file fails CRC check\n"
                             "Extracting: NEXT     C  ->  NEXT.$C\n");
  EXPECT_EQ(FindFile(run.files, "BAD.$C"), nullptr);
}

// Calls RunInMemory directly because RunOver takes no options, and so checks the block count
// itself. The stored entry needs no decoding tables and must succeed after the refusal.
TEST(TestOrExtractEntry, DecoderWithoutTableMemoryReportsItAndTheRunGoesOn) {
  // Two buffers are granted, then the decoder's first table is refused.
  testing::MemoryRunOptions options;
  options.allocationsUntilRefusal = 2;
  const std::vector<Entry> entries = {ImplodedEntry("PACKED", 'C', 0, SampleBytes(500, 6)),
                                      StoredEntry("PLAIN", 'C', {7})};
  // The option letter is accepted in either case, with the same report.
  for (const char* mode : {"-t", "-T"}) {
    const MemoryRun tested = RunInMemory(
        {mode, "GAME"}, ToMemoryFiles(SingleArchive("GAME", StreamBytes(entries))), options);
    EXPECT_EQ(tested.exitStatus, 0);
    EXPECT_EQ(tested.console, std::string(kBanner) + kArchiveLine +
                                  "Testing: PACKED   C  error: no memory to process\n"
                                  "Testing: PLAIN    C   OK\n");
    EXPECT_EQ(tested.liveBlocks, 0);
  }
  const MemoryRun extracted =
      RunInMemory({"GAME"}, ToMemoryFiles(SingleArchive("GAME", StreamBytes(entries))), options);
  EXPECT_EQ(extracted.exitStatus, 0);
  EXPECT_EQ(extracted.console, std::string(kBanner) + kArchiveLine +
                                   " Exploding: PACKED   C  error: no memory to process\n"
                                   "Extracting: PLAIN    C  ->  PLAIN.$C\n");
  // A decoder failure must not leave even an empty file behind.
  EXPECT_EQ(FindFile(extracted.files, "PACKED.$C"), nullptr);
  EXPECT_EQ(extracted.liveBlocks, 0);
}

TEST(TestOrExtractEntry, ImplodedFileCarriesWhatTheDecoderWroteUpToTheSectorEnd) {
  // The last match runs 41 bytes past the 260 the header asks for; the CRC covers 260, the
  // file carries all 301 and zero bytes to the end of its two sectors.
  using testing::Literal;
  using testing::Match;
  // Two literals and a match of 299 bytes make 301 bytes of output.
  Entry entry = ImplodedFromTokens("OVER", 'C', 0, {Literal(1), Literal(2), Match(2, 299)});
  const std::vector<uint8_t> content =
      testing::ModelOutput({Literal(1), Literal(2), Match(2, 299)});
  ASSERT_EQ(content.size(), 301u);
  // Length and CRC are changed together, since the check covers just the bytes that the length
  // asks for. The tokens stay the same, so the decoder still writes 301 bytes.
  entry.header.length = 260;
  entry.header.crc = EntryCrc(content.data(), 260);
  const MemoryRun run = RunOver({"GAME"}, {entry});
  EXPECT_EQ(run.console,
            std::string(kBanner) + kArchiveLine + " Exploding: OVER     C  ->  OVER.$C\n");
  const MemoryFile* file = FindFile(run.files, "OVER.$C");
  ASSERT_NE(file, nullptr);
  // The expected header says 260 although 301 data bytes follow it; 211 zero bytes then fill the
  // two sectors of 256.
  EXPECT_EQ(file->bytes, Extracted(entry, content));
}

}  // namespace
}  // namespace morvex
