// Tests of extracted files: the name made from the entry's TR-DOS name and type, the search for
// a free variant of it, and the Hobeta file written under it.
#include "frontend/run_state.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "explode/crc32.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::FindFile;
using testing::kBanner;
using testing::RunInMemory;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::ToMemoryFiles;

constexpr char kSuffixes[] = "0123456789abcdefghijklmnopqrstuvwxyz";

MemoryFile File(const std::string& name) { return MemoryFile{name, {1}, false}; }

// Existing files NAME.$T, then NAME.$T with each of the first `count` suffixes.
std::vector<MemoryFile> Taken(const std::string& base, int count) {
  std::vector<MemoryFile> files{File(base)};
  for (int i = 0; i < count; ++i) files.push_back(File(base + kSuffixes[i]));
  return files;
}

TEST(EntryFileName, EveryByteNoFileNameHoldsIsAnUnderscoreInBothForms) {
  struct Case {
    const char* display;  // as EntryInfo::displayName: 8 characters, a blank, the type
    const char* hobeta;
    const char* raw;
  };
  const Case cases[] = {
      {"PROG     B", "PROG.$B", "PROG.B"},
      {"AB\x7F"
       "CD    C",
       "AB_CD.$C", "AB_CD.C"},            // DEL, which the listing keeps
      {"A?B      C", "A_B.$C", "A_B.C"},  // an unprintable byte as listed
      {"        \x7F", "_.$_", "_._"},    // a blank name keeps its first character
      {"a\\/:*\"<>|C", "a_______.$C", "a_______.C"},
      {" .,+=[];  ;", "________.$_", "________._"},
      {"ABCDEFGH #", "ABCDEFGH.$#", "ABCDEFGH.#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hobeta);
    char name[kEntryFileNameSize];
    EXPECT_EQ(WriteEntryFileName(c.display, FileNameForm::Hobeta, name), std::strlen(c.hobeta));
    EXPECT_STREQ(name, c.hobeta);
    EXPECT_EQ(EntryFileName(c.display, FileNameForm::Raw), c.raw);
  }
}

TEST(MakeOutputName, BuildsTheNameAndTakesTheFirstFreeCandidate) {
  struct Case {
    const char* what;
    std::string name;  // the entry's 8 raw name bytes, blank-filled
    uint8_t type;
    std::vector<MemoryFile> files;
    int result;
    const char* outputName;  // when the result is 0
  };
  const Case cases[] = {
      {"trailing blanks cut", "PROG", 'B', {}, 0, "PROG.$B"},
      {"full eight characters", "ABCDEFGH", 'C', {}, 0, "ABCDEFGH.$C"},
      {"blank inside", "MY GAME ", 'C', {}, 0, "MY_GAME.$C"},
      {"eight blanks keep one", "        ", 'C', {}, 0, "_.$C"},
      {"leading blanks", "   ABC", 'C', {}, 0, "___ABC.$C"},
      {"blanks between", "A      B", 'C', {}, 0, "A______B.$C"},
      {"point", "A.B", 'C', {}, 0, "A_B.$C"},
      {"every forbidden character", "\\/:*?\"<>", 'C', {}, 0, "________.$C"},
      {"the other forbidden characters", "|.,+=[];", 'C', {}, 0, "________.$C"},
      {"characters that stay", "!#$%&'()", 'C', {}, 0, "!#$%&'().$C"},
      {"more that stay", "-@^_`{}~", 'C', {}, 0, "-@^_`{}~.$C"},
      {"unprintable bytes",
       "\x01\x80"
       "AB\x7F",
       'C',
       {},
       0,
       "__AB_.$C"},
      {"forbidden type", "NAME", '.', {}, 0, "NAME.$_"},
      {"blank type", "NAME", ' ', {}, 0, "NAME.$_"},
      {"unprintable type", "NAME", 0x05, {}, 0, "NAME.$_"},
      {"DEL as type", "NAME", 0x7F, {}, 0, "NAME.$_"},
      {"lower-case type", "NAME", 'c', {}, 0, "NAME.$c"},
      {"lower-case name", "game", 'C', {}, 0, "game.$C"},
      {"taken once", "PROG", 'B', {File("PROG.$B")}, 0, "PROG.$B0"},
      {"taken through 9", "PROG", 'B', Taken("PROG.$B", 10), 0, "PROG.$Ba"},
      {"taken through y", "PROG", 'B', Taken("PROG.$B", 35), 0, "PROG.$Bz"},
      {"all 37 taken", "PROG", 'B', Taken("PROG.$B", 36), 1, nullptr},
      {"gap in the middle",
       "PROG",
       'B',
       {File("PROG.$B"), File("PROG.$B0"), File("PROG.$B2")},
       0,
       "PROG.$B1"},
      {"directory does not count", "PROG", 'B', {MemoryFile{"PROG.$B", {}, true}}, 0, "PROG.$B"},
      {"other case does not count", "PROG", 'B', {File("prog.$b")}, 0, "PROG.$B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files = c.files;
    MemoryHost host;
    host.memoryFiles = &files;
    auto run = std::make_unique<RunState>(host);
    testing::EntryHeaderFields fields;
    fields.name = c.name;
    fields.type = c.type;
    const std::vector<uint8_t> header = testing::EntryHeaderBytes(fields);
    DescribeEntry(header.data(), run->entry);
    ASSERT_EQ(MakeOutputName(*run), c.result);
    if (c.result == 0) {
      EXPECT_STREQ(run->outputName, c.outputName);
    }
    EXPECT_EQ(files.size(), c.files.size());  // nothing created
  }
}

// An entry named like a device is written beside the device's name, and the candidates then
// run as usual; where names are no devices, the name is the one it always was.
TEST(MakeOutputName, NeverTakesADeviceNameWhereNamesAreDevices) {
  struct Case {
    const char* name;
    uint8_t type;
    std::vector<MemoryFile> files;
    const char* onWindows;
    const char* elsewhere;
  };
  const Case cases[] = {
      {"CON", 'C', {}, "CON_.$C", "CON.$C"},
      {"nul", 'b', {}, "nul_.$b", "nul.$b"},
      {"COM1", 'B', {}, "COM1_.$B", "COM1.$B"},
      {"LPT9", 'C', {MemoryFile{"LPT9_.$C", {1}, false}}, "LPT9_.$C0", "LPT9.$C"},
      {"AUX", 'C', {MemoryFile{"AUX.$C", {1}, false}}, "AUX_.$C", "AUX.$C0"},
      {"CONSOLE", 'C', {}, "CONSOLE.$C", "CONSOLE.$C"},
      {"COM0", 'C', {}, "COM0.$C", "COM0.$C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool devices : {true, false}) {
      std::vector<MemoryFile> files = c.files;
      MemoryHost host;
      host.memoryFiles = &files;
      host.windowsDeviceNames = devices;
      auto run = std::make_unique<RunState>(host);
      testing::EntryHeaderFields fields;
      fields.name = c.name;
      fields.type = c.type;
      const std::vector<uint8_t> header = testing::EntryHeaderBytes(fields);
      DescribeEntry(header.data(), run->entry);
      ASSERT_EQ(MakeOutputName(*run), 0);
      EXPECT_STREQ(run->outputName, devices ? c.onWindows : c.elsewhere);
    }
  }
}

// The Hobeta file an extracted entry must become: its header, then the data part.
std::vector<uint8_t> Extracted(const Entry& entry, const std::vector<uint8_t>& data) {
  testing::HobetaFile file;
  file.name = entry.header.name;
  file.type = entry.header.type;
  file.start = entry.header.start;
  file.length = entry.header.length;
  file.sectors = entry.header.sectors;
  file.data = data;  // zero-filled to the sector end
  return testing::HobetaBytes(file);
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An entry whose name and type make it one of the archive's own names (here "********" of type
// Z, whose '*' become '_', in the set "________"): written under that name, it would be read as
// the set's next volume, or shadow the set in later runs. Such names count as taken, so the
// listing, the test and the extraction agree on where the archive ends.
TEST(MakeOutputName, ArchiveOwnNamesInTheCurrentFolderCountAsTaken) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < 3; ++i)
    entries.push_back(StoredEntry("********", 'Z', SampleBytes(30000, 60 + i)));
  std::vector<testing::Volume> volumes = testing::VolumeSet("________", StreamBytes(entries));
  ASSERT_EQ(volumes.size(), 2u);
  volumes.pop_back();  // the third entry runs on into a volume that is missing
  const testing::MemoryRun tested = RunInMemory({"-t", "________"}, ToMemoryFiles(volumes));
  const testing::MemoryRun extracted = RunInMemory({"________"}, ToMemoryFiles(volumes));
  EXPECT_EQ(tested.exitStatus, 4);
  EXPECT_EQ(extracted.exitStatus, 4);
  EXPECT_NE(FindFile(extracted.files, "________.$Za"), nullptr);
  EXPECT_NE(FindFile(extracted.files, "________.$Zb"), nullptr);
  for (const char* own : {"________.$Z", "________.$Z1", "________.$Z9"}) {
    EXPECT_EQ(FindFile(extracted.files, own), nullptr) << own;
  }
  // In either case of the letters; and an archive in another folder lends no names.
  const std::vector<testing::Volume> single =
      SingleArchive("game", StreamBytes({StoredEntry("GAME", 'Z', SampleBytes(100, 63))}));
  const testing::MemoryRun sameFolder = RunInMemory({"game"}, ToMemoryFiles(single));
  EXPECT_NE(FindFile(sameFolder.files, "GAME.$Za"), nullptr);
  std::vector<MemoryFile> elsewhere = ToMemoryFiles(single);
  elsewhere[0].name = "sub/" + elsewhere[0].name;
  const testing::MemoryRun otherFolder = RunInMemory({"sub/game"}, elsewhere);
  EXPECT_NE(FindFile(otherFolder.files, "GAME.$Z"), nullptr);
}

TEST(WriteOutputFile, WritesTheHeaderAndWholeSectorsOfTheCheckedBytes) {
  // The first entry leaves its bytes in the input buffer; none of them may show up later.
  const Entry big = StoredEntry("BIG", 'C', std::vector<uint8_t>(2000, 0x55));
  const Entry small = StoredEntry("SMALL", 'C', SampleBytes(10, 1));
  // More packed bytes than the CRC covers: they are written too, up to the sector end.
  Entry longer = StoredEntry("LONGER", 'C', SampleBytes(200, 2));
  longer.header.length = 100;
  longer.header.crc = EntryCrc(longer.data.data(), 100);
  // More packed bytes than the sectors hold: cut at the sector end.
  Entry cut = StoredEntry("CUT", 'C', SampleBytes(300, 3));
  cut.header.length = 256;
  cut.header.sectors = 1;
  cut.header.crc = EntryCrc(cut.data.data(), 256);
  // No sector at all: the header alone. Nothing is covered, so the CRC is the preset.
  Entry empty = StoredEntry("EMPTY", 'C', SampleBytes(40, 4));
  empty.header.sectors = 0;
  empty.header.crc = 0xFFFFFFFF;
  // A header whose length lies outside its sectors is written as it comes.
  Entry odd = StoredEntry("ODD", 'C', SampleBytes(10, 5));
  odd.header.sectors = 3;
  // The CRC covers all three sectors: its own bytes, then what the first entry left there.
  std::vector<uint8_t> oddCovered = odd.data;
  oddCovered.resize(768, 0);
  std::copy(big.data.begin() + 10, big.data.begin() + 768, oddCovered.begin() + 10);
  odd.header.crc = EntryCrc(oddCovered.data(), 768);

  const testing::MemoryRun run = RunInMemory(
      {"GAME"},
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({big, odd, small, longer, cut, empty}))));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, std::string(kBanner) +
                             "\nKelpa archive: ARCHIVE \n\n"
                             "Extracting: BIG      C  ->  BIG.$C\n"
                             "Extracting: ODD      C  ->  ODD.$C\n"
                             "Extracting: SMALL    C  ->  SMALL.$C\n"
                             "Extracting: LONGER   C  ->  LONGER.$C\n"
                             "Extracting: CUT      C  ->  CUT.$C\n"
                             "Extracting: EMPTY    C  ->  EMPTY.$C\n");
  struct Expected {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Expected expected[] = {
      {"BIG.$C", Extracted(big, big.data)},
      {"SMALL.$C", Extracted(small, small.data)},
      {"LONGER.$C", Extracted(longer, longer.data)},
      {"CUT.$C", Extracted(cut, {cut.data.begin(), cut.data.begin() + 256})},
      {"EMPTY.$C", Extracted(empty, {})},
      {"ODD.$C", Extracted(odd, oddCovered)},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const MemoryFile* file = FindFile(run.files, e.name);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->bytes, e.bytes);
  }
  EXPECT_EQ(FindFile(run.files, "EMPTY.$C")->bytes.size(), 17u);
  EXPECT_EQ(FindFile(run.files, "ODD.$C")->bytes.size(), 17u + 768u);
}

TEST(WriteOutputFile, BytesNeverWrittenInTheBufferAreZero) {
  // Ten packed bytes for 100 checked: the other 90 come from a buffer nothing wrote yet.
  Entry entry = StoredEntry("SHORT", 'C', SampleBytes(10, 6));
  std::vector<uint8_t> covered = Join(entry.data, std::vector<uint8_t>(90, 0));
  entry.header.length = 100;
  entry.header.crc = EntryCrc(covered.data(), 100);
  const testing::MemoryRun run =
      RunInMemory({"GAME"}, ToMemoryFiles(SingleArchive("GAME", StreamBytes({entry}))));
  EXPECT_EQ(run.exitStatus, 0);
  const MemoryFile* file = FindFile(run.files, "SHORT.$C");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->bytes, Extracted(entry, covered));
}

TEST(WriteOutputFile, SameNameTwiceGetsASuffixAndEarlierFilesStayUntouched) {
  const Entry first = StoredEntry("PROG", 'B', SampleBytes(300, 7));
  const Entry second = StoredEntry("PROG", 'B', SampleBytes(20, 8));
  std::vector<MemoryFile> files =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({first, second})));
  files.push_back(MemoryFile{"PROG.$B", {9, 9, 9}, false});  // from an earlier run
  const testing::MemoryRun run = RunInMemory({"GAME"}, files);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, std::string(kBanner) +
                             "\nKelpa archive: ARCHIVE \n\n"
                             "Extracting: PROG     B  ->  PROG.$B0\n"
                             "Extracting: PROG     B  ->  PROG.$B1\n");
  EXPECT_EQ(FindFile(run.files, "PROG.$B")->bytes, (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(FindFile(run.files, "PROG.$B0")->bytes, Extracted(first, first.data));
  EXPECT_EQ(FindFile(run.files, "PROG.$B1")->bytes, Extracted(second, second.data));
}

TEST(WriteOutputFile, FileThatCannotBeWrittenIsError8AndLeavesNothing) {
  const Entry entry = StoredEntry("DATA", 'C', SampleBytes(1000, 9));
  const Entry after = StoredEntry("AFTER", 'C', SampleBytes(10, 10));
  const std::vector<MemoryFile> archive =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({entry, after})));
  const std::string failed = std::string(kBanner) +
                             "\nKelpa archive: ARCHIVE \n\n"
                             "Extracting: DATA     C  ->  DATA.$C\n"
                             "Error: can't create DATA.$C (disk is fool?)\n";
  struct Case {
    const char* what;
    long writeBytesUntilFailure;
  };
  // The file is 17 + 1024 bytes: 1000 of data, then 24 zero bytes.
  const Case cases[] = {{"nothing written", 0},
                        {"inside the header", 5},
                        {"inside the data", 17 + 500},
                        {"inside the zero fill", 17 + 1010},
                        {"one byte short", 17 + 1023}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryRunOptions options;
    options.writeBytesUntilFailure = c.writeBytesUntilFailure;
    const testing::MemoryRun run = RunInMemory({"GAME"}, archive, options);
    EXPECT_EQ(run.exitStatus, 8);
    EXPECT_EQ(run.console, failed);
    EXPECT_EQ(FindFile(run.files, "DATA.$C"), nullptr);
    EXPECT_EQ(FindFile(run.files, "AFTER.$C"), nullptr);
    EXPECT_EQ(run.liveBlocks, 0);
  }
  {
    SCOPED_TRACE("exactly enough");
    testing::MemoryRunOptions options;
    options.writeBytesUntilFailure = 17 + 1024 + 17 + 256;
    const testing::MemoryRun run = RunInMemory({"GAME"}, archive, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(FindFile(run.files, "AFTER.$C"), nullptr);
  }
  {
    SCOPED_TRACE("directory in the way");
    std::vector<MemoryFile> files = archive;
    files.push_back(MemoryFile{"DATA.$C", {}, true});
    const testing::MemoryRun run = RunInMemory({"GAME"}, files);
    EXPECT_EQ(run.exitStatus, 8);
    EXPECT_EQ(run.console, failed);
    EXPECT_EQ(FindFile(run.files, "AFTER.$C"), nullptr);
  }
}

}  // namespace
}  // namespace morvex
