// Tests of the built morvex program, run in a fresh directory of its own: command lines with
// their exact output and exit status, and extraction end to end on the real file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/run_binary.h"
#include "support/test_data.h"

namespace morvex::testing {
namespace {

constexpr char kUsage[] =
    "\nUsage:  morvex [options] filename[.$z]\n\n Valid options are:\n"
    "-v       View archive contents\n-t       Test archive integrity\n";
constexpr char kArchiveLine[] = "\nKelpa archive: ARCHIVE \n\n";

// One stored entry of the nine digits, whose check value is the published 0x340BC6D9.
std::vector<uint8_t> DigitsStream() {
  const std::string digits = "123456789";
  return StreamBytes({StoredEntry("DEMO", 'C', {digits.begin(), digits.end()})});
}

void PutVolumes(const std::string& directory, std::vector<Volume> volumes,
                const std::string& fileName = "") {
  if (!fileName.empty()) volumes[0].fileName = fileName;
  WriteVolumes(directory, volumes);
}

TEST(MorvexProgram, CommandLines) {
  const std::string usage = std::string(kBanner) + kUsage;
  const std::string tested = std::string(kBanner) + kArchiveLine + "Testing: DEMO     C   OK\n";
  const std::string listed = std::string(kBanner) + kArchiveLine +
                             " Length   Method    Size    Ratio   CRC-32    Type      Name\n"
                             "-------  --------  ------  ------  --------  ------  ----------\n"
                             "      9   Stored        9    0.0%  340bc6d9  binary  DEMO     C\n"
                             "-------            ------  ------                    ----------\n"
                             "      9                 9    0.0%                             1\n";
  auto cantOpen = [](const std::string& name) {
    return std::string(kBanner) + "\nError: can't open archive " + name + "\n";
  };
  const std::string longName(300, 'L');

  using Setup = std::function<void(const std::string&)>;
  const Setup none = [](const std::string&) {};
  const Setup single = [](const std::string& d) {
    PutVolumes(d, SingleArchive("NAME", DigitsStream()));
  };
  const Setup lowerVolume = [](const std::string& d) {
    PutVolumes(d, VolumeSet("NAME", DigitsStream()), "NAME.$z0");
  };
  const Setup upperVolume = [](const std::string& d) {
    PutVolumes(d, VolumeSet("NAME", DigitsStream()), "NAME.$Z0");
  };
  const Setup inDirOld = [](const std::string& d) {
    ASSERT_TRUE(MakeDirectory(d + "/dir.old"));
    PutVolumes(d, SingleArchive("NAME", DigitsStream()), "dir.old/NAME.$Z");
  };
  const Setup oddNames = [](const std::string& d) {
    for (const char* name : {"NAME.txt.$Z0", "NAME.$Z12.$Z0", "NAME.$Z9x.$Z0"}) {
      PutVolumes(d, VolumeSet("NAME", DigitsStream()), name);
    }
  };
  struct Case {
    const char* what;
    Setup setup;
    std::vector<std::string> arguments;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"no argument", none, {}, usage, 255},
      {"-t alone", single, {"-t"}, usage, 255},
      {"unknown option", single, {"-x", "NAME"}, usage, 255},
      {"hyphen alone", single, {"-", "NAME"}, usage, 255},
      {"two names", single, {"NAME", "NAME"}, usage, 255},
      {"-tv tests", single, {"-tv", "NAME"}, tested, 0},
      {"option after the name", single, {"NAME", "-t"}, tested, 0},
      {"-v and -t list", single, {"-v", "-t", "NAME"}, listed, 0},
      {"-V lists", single, {"-V", "NAME"}, listed, 0},
      {"missing archive", none, {"-t", "NAME"}, cantOpen("NAME.$Z"), 1},
      {"any digit reads from volume 0", lowerVolume, {"-t", "NAME.$z3"}, tested, 0},
      {"volume 0 absent", single, {"-t", "NAME.$z3"}, cantOpen("NAME.$z0"), 1},
      {"NAME.$Z tries only itself", upperVolume, {"-t", "NAME.$Z"}, cantOpen("NAME.$Z"), 1},
      {"NAME finds volume 0", upperVolume, {"-t", "NAME"}, tested, 0},
      {"point in a directory name", inDirOld, {"-t", "dir.old/NAME"}, tested, 0},
      {"point in a directory name, absent",
       none,
       {"-t", "dir.old/NAME"},
       cantOpen("dir.old/NAME.$Z"),
       1},
      {"other extension", none, {"-t", "NAME.txt"}, cantOpen("NAME.txt.$Z"), 1},
      {"other extension, as a set", oddNames, {"-t", "NAME.txt"}, tested, 0},
      {"two digits", none, {"-t", "NAME.$Z12"}, cantOpen("NAME.$Z12.$Z"), 1},
      {"two digits, as a set", oddNames, {"-t", "NAME.$Z12"}, tested, 0},
      {"digit and letter", none, {"-t", "NAME.$Z9x"}, cantOpen("NAME.$Z9x.$Z"), 1},
      {"digit and letter, as a set", oddNames, {"-t", "NAME.$Z9x"}, tested, 0},
      {"empty argument", none, {"-t", ""}, cantOpen(".$Z"), 1},
      {"300 characters", none, {"-t", longName}, cantOpen(longName), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    c.setup(directory.path());
    const RunResult result = RunProgram("morvex", c.arguments, directory.path());
    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, c.status);
  }
}

// Where the name as typed opens nothing, morvex takes the one name of the folder that differs
// from it only in the case of ASCII letters, for the archive and for each later volume; the
// name as typed always wins, and two such names open none.
TEST(MorvexProgram, NamesThatDifferOnlyInCaseAreFound) {
#if defined(_WIN32)
  GTEST_SKIP() << "names that differ only in case are one name on Windows";
#endif
  const std::vector<uint8_t> two = StreamBytes({StoredEntry("ONE", 'C', SampleBytes(40000, 1)),
                                                StoredEntry("TWO", 'C', SampleBytes(40000, 2))});
  const std::string tested =
      std::string(kBanner) + kArchiveLine + "Testing: ONE      C   OK\nTesting: TWO      C   OK\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> files;  // name, and the volume of `two` it holds
                                                     // (-1: the digits as a single archive,
                                                     // -2: bytes that are no archive)
    std::string argument;
    int status;
    std::string output;  // empty: only the status is compared
  };
  const std::string digits = std::string(kBanner) + kArchiveLine + "Testing: DEMO     C   OK\n";
  const Case cases[] = {
      {"one match", {{"games.$z", -1}}, "GAMES", 0, digits},
      {"one match, typed with its extension", {{"Games.$Z", -1}}, "GAMES.$z", 0, digits},
      {"the exact name wins", {{"GAMES.$Z", -1}, {"games.$z", -2}}, "GAMES", 0, digits},
      {"two matches open none",
       {{"games.$z", -1}, {"Games.$Z", -1}},
       "GAMES",
       1,
       std::string(kBanner) + "\nError: can't open archive GAMES.$Z\n"},
      {"a set whose first volume differs in case",
       {{"games.$z0", 0}, {"games.$z1", 1}},
       "GAMES",
       0,
       tested},
      {"later volumes of another case", {{"GAMES.$Z0", 0}, {"games.$z1", 1}}, "GAMES", 0, tested},
      {"a later volume in two cases is missing",
       {{"GAMES.$Z0", 0}, {"games.$z1", 1}, {"Games.$Z1", 1}},
       "GAMES",
       4,
       ""},
  };
  const std::vector<Volume> set = VolumeSet("ARCHIVE", two);
  ASSERT_EQ(set.size(), 2u);
  const std::vector<Volume> single = SingleArchive("ARCHIVE", DigitsStream());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    for (const auto& [name, volume] : c.files) {
      if (volume == -2) {
        WriteBytes(directory.File(name), SampleBytes(300, 9));
      } else {
        Volume file = volume == -1 ? single[0] : set[static_cast<std::size_t>(volume)];
        file.fileName = name;
        WriteVolumes(directory.path(), {file});
      }
    }
    const RunResult result = RunProgram("morvex", {"-t", c.argument}, directory.path());
    EXPECT_EQ(result.exitStatus, c.status) << result.standardOutput;
    if (!c.output.empty()) {
      EXPECT_EQ(result.standardOutput, c.output);
    }
    EXPECT_EQ(result.standardError, "");
  }
}

// The file an entry is extracted to: its Hobeta header, `data`, zero bytes to the sector end.
std::vector<uint8_t> Extracted(const Entry& entry, const std::vector<uint8_t>& data) {
  HobetaFile file;
  file.name = entry.header.name;
  file.type = entry.header.type;
  file.start = entry.header.start;
  file.length = entry.header.length;
  file.sectors = entry.header.sectors;
  file.data = data;
  return HobetaBytes(file);
}

std::vector<uint8_t> Text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "10 PRINT \"LINE " + std::to_string(i % 37) + "\": GO TO " + std::to_string(i) + "\n";
  }
  return {text.begin(), text.end()};
}

TEST(MorvexProgram, ExtractsEveryKindOfEntryWithItsReport) {
  const std::vector<uint8_t> longText = Text(300);
  const std::vector<uint8_t> shortText = Text(40);
  const std::vector<uint8_t> binary = SampleBytes(5000, 1);
  Entry badCrc = StoredEntry("BAD", 'C', SampleBytes(30, 2));
  badCrc.header.crc = ~badCrc.header.crc;
  Entry unknown = StoredEntry("ODD", 'C', SampleBytes(30, 3));
  unknown.header.method = 1;
  Entry badPacked = ImplodedEntry("BADPACK", 'C', 0, SampleBytes(700, 4));
  badPacked.header.crc ^= 1;
  Entry empty = StoredEntry("NOTHING", 'C', {});
  empty.header.length = 1234;  // no sector: written as it comes
  const std::vector<Entry> entries = {
      StoredEntry("PROG", 'B', SampleBytes(1000, 5)),
      ImplodedEntry("LONGTEXT", 'T', 1, longText),
      ImplodedEntry("SHORT", 't', 1, shortText),
      ImplodedEntry("CODE", 'C', 0, binary),
      badCrc,
      unknown,
      badPacked,
      empty,
      StoredEntry("MY GAME", 'C', SampleBytes(20, 6)),
      StoredEntry("../UP", 'C', SampleBytes(20, 7)),
      StoredEntry("A/B:C*D?", '<', SampleBytes(20, 8)),
      StoredEntry("PROG", 'B', SampleBytes(300, 9)),
  };
  ASSERT_GE(longText.size(), 5632u);
  ASSERT_LT(shortText.size(), 5632u);
  TemporaryDirectory directory;
  WriteVolumes(directory.path(), VolumeSet("GAMES", StreamBytes(entries), "GAMES", 65280));
  const RunResult result = RunProgram("morvex", {"GAMES"}, directory.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            std::string(kBanner) + "\nKelpa archive: GAMES   \n\n" +
                "Extracting: PROG     B  ->  PROG.$B\n"
                " Exploding: LONGTEXT T  ->  LONGTEXT.$T\n"
                " Exploding: SHORT    t  ->  SHORT.$t\n"
                " Exploding: CODE     C  ->  CODE.$C\n"
                "Extracting: BAD      C  error: file fails CRC check\n"
                "Warning: unknown compression method for ODD      C (skipping)\n"
                " Exploding: BADPACK  C  error: file fails CRC check\n"
                "Extracting: NOTHING  C  ->  NOTHING.$C\n"
                "Extracting: MY GAME  C  ->  MY_GAME.$C\n"
                "Extracting: ../UP    C  ->  ___UP.$C\n"
                "Extracting: A/B:C*D? <  ->  A_B_C_D_.$_\n"
                "Extracting: PROG     B  ->  PROG.$B0\n");
  const std::vector<std::string> expectedNames = {
      "A_B_C_D_.$_", "CODE.$C", "GAMES.$Z0", "LONGTEXT.$T", "MY_GAME.$C",
      "NOTHING.$C",  "PROG.$B", "PROG.$B0",  "SHORT.$t",    "___UP.$C"};
  EXPECT_EQ(ListDirectory(directory.path()), expectedNames);
  struct Expected {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Expected expected[] = {
      {"PROG.$B", Extracted(entries[0], entries[0].data)},
      {"LONGTEXT.$T", Extracted(entries[1], longText)},
      {"SHORT.$t", Extracted(entries[2], shortText)},
      {"CODE.$C", Extracted(entries[3], binary)},
      {"NOTHING.$C", Extracted(empty, {})},
      {"MY_GAME.$C", Extracted(entries[8], entries[8].data)},
      {"___UP.$C", Extracted(entries[9], entries[9].data)},
      {"A_B_C_D_.$_", Extracted(entries[10], entries[10].data)},
      {"PROG.$B0", Extracted(entries[11], entries[11].data)},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(ReadBytes(directory.File(e.name)), e.bytes);
  }
  EXPECT_EQ(ReadBytes(directory.File("NOTHING.$C")).size(), 17u);
}

TEST(MorvexProgram, SuffixesRunToZAndTheThirtyEighthCannotBeSaved) {
  std::vector<Entry> entries;
  for (int i = 0; i < 38; ++i) entries.push_back(StoredEntry("SAME", 'T', SampleBytes(5, i)));
  TemporaryDirectory directory;
  WriteVolumes(directory.path(), SingleArchive("SAME", StreamBytes(entries)));
  const RunResult result = RunProgram("morvex", {"SAME"}, directory.path());
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected = std::string(kBanner) + kArchiveLine;
  std::vector<std::string> names = {"SAME.$T", "SAME.$Z"};
  expected += "Extracting: SAME     T  ->  SAME.$T\n";
  for (const char* suffix = "0123456789abcdefghijklmnopqrstuvwxyz"; *suffix != '\0'; ++suffix) {
    expected += std::string("Extracting: SAME     T  ->  SAME.$T") + *suffix + "\n";
    names.push_back(std::string("SAME.$T") + *suffix);
  }
  expected += "Extracting: SAME     T   Can't save: too popular file name... ;)\n";
  EXPECT_EQ(result.standardOutput, expected);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(directory.path()), names);
  EXPECT_EQ(ReadBytes(directory.File("SAME.$Tz")), Extracted(entries[36], entries[36].data));
}

TEST(MorvexProgram, LinksAreTakenNamesAndAreNeverWrittenThrough) {
  TemporaryDirectory directory;
  TemporaryDirectory elsewhere;
  const Entry entry = StoredEntry("LINKED", 'C', SampleBytes(40, 10));
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({entry, entry})));
  WriteBytes(elsewhere.File("victim"), {1, 2, 3});
  // A link to someone's file and a dangling link that would create one.
  if (!MakeSymbolicLink(elsewhere.File("victim"), directory.File("LINKED.$C"))) {
    GTEST_SKIP() << "this user may make no symbolic link here";
  }
  ASSERT_TRUE(MakeSymbolicLink(elsewhere.File("created"), directory.File("LINKED.$C0")));
  const RunResult result = RunProgram("morvex", {"GAME"}, directory.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, std::string(kBanner) + kArchiveLine +
                                       "Extracting: LINKED   C  ->  LINKED.$C1\n"
                                       "Extracting: LINKED   C  ->  LINKED.$C2\n");
  EXPECT_EQ(ReadBytes(elsewhere.File("victim")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(FileExists(elsewhere.File("created")));
  EXPECT_EQ(ReadBytes(directory.File("LINKED.$C1")), Extracted(entry, entry.data));
}

TEST(MorvexProgram, FileThatCannotBeCreatedOrWrittenEndsTheRunWithError8) {
  const Entry first = StoredEntry("FIRST", 'C', SampleBytes(100, 11));
  const Entry big = StoredEntry("BIG", 'C', SampleBytes(4000, 12));
  const Entry after = StoredEntry("AFTER", 'C', SampleBytes(10, 13));
  const std::string archiveLine = std::string(kBanner) + kArchiveLine;
  {
    SCOPED_TRACE("directory in the way");
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({first, big, after})));
    ASSERT_TRUE(MakeDirectory(directory.File("BIG.$C")));
    const RunResult result = RunProgram("morvex", {"GAME"}, directory.path());
    EXPECT_EQ(result.exitStatus, 8);
    EXPECT_EQ(result.standardOutput, archiveLine +
                                         "Extracting: FIRST    C  ->  FIRST.$C\n"
                                         "Extracting: BIG      C  ->  BIG.$C\n"
                                         "Error: can't create BIG.$C (disk is fool?)\n");
    EXPECT_EQ(ListDirectory(directory.path()),
              (std::vector<std::string>{"BIG.$C", "FIRST.$C", "GAME.$Z"}));
    EXPECT_EQ(ListDirectory(directory.File("BIG.$C")), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("disk full");
    if (!kFileSizeLimits) GTEST_SKIP() << "no file size limit to stand for a full disk";
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({first, big, after})));
    RunOptions options;
    options.fileSizeLimit = 17 + 2048;  // FIRST fits, BIG does not
    const RunResult result = RunProgram("morvex", {"GAME"}, directory.path(), options);
    EXPECT_EQ(result.exitStatus, 8);
    EXPECT_EQ(result.standardOutput, archiveLine +
                                         "Extracting: FIRST    C  ->  FIRST.$C\n"
                                         "Extracting: BIG      C  ->  BIG.$C\n"
                                         "Error: can't create BIG.$C (disk is fool?)\n");
    // The partial file is gone; the one written before stays whole.
    EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"FIRST.$C", "GAME.$Z"}));
    EXPECT_EQ(ReadBytes(directory.File("FIRST.$C")), Extracted(first, first.data));
  }
}

TEST(MorvexProgram, ExtractsRealFilesFromAChainOfVolumes) {
  struct Source {
    const char* file;
    const char* name;
    uint8_t type;
    uint8_t flags;  // bit 0: text
  };
  const Source sources[] = {
      {"zx/basic-come3.bas", "COME3", 'B', 0},      {"zx/code-memoedit4.bin", "MEMOEDIT", 'C', 0},
      {"zx/code-opense-rom.bin", "OPENSE", 'C', 0}, {"zx/screen-navidad.scr", "NAVIDAD", 'C', 0},
      {"zx/tap-tmsim.tap", "TMSIM", 'C', 0},        {"zx/text-realdebug.txt", "REALDEBG", 'C', 1},
      {"zx/text-sped52.txt", "SPED52", 'C', 1},
  };
  // Each file imploded, then stored under the same name.
  std::vector<Entry> entries;
  for (const Source& source : sources) {
    const std::vector<uint8_t> content = ReadTestData(source.file);
    ASSERT_FALSE(content.empty());
    entries.push_back(ImplodedEntry(source.name, source.type, source.flags, content));
    entries.push_back(StoredEntry(source.name, source.type, content));
  }
  const std::vector<Volume> volumes = VolumeSet("GAMES", StreamBytes(entries), "GAMES");
  ASSERT_EQ(volumes.size(), 2u);
  TemporaryDirectory directory;
  WriteVolumes(directory.path(), volumes);

  const RunResult tested = RunProgram("morvex", {"-t", "GAMES"}, directory.path());
  EXPECT_EQ(tested.exitStatus, 0);
  EXPECT_EQ(tested.standardOutput.find("error"), std::string::npos) << tested.standardOutput;

  const RunResult result = RunProgram("morvex", {"GAMES"}, directory.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, std::string(kBanner) + "\nKelpa archive: GAMES   \n\n" +
                                       " Exploding: COME3    B  ->  COME3.$B\n"
                                       "Extracting: COME3    B  ->  COME3.$B0\n"
                                       " Exploding: MEMOEDIT C  ->  MEMOEDIT.$C\n"
                                       "Extracting: MEMOEDIT C  ->  MEMOEDIT.$C0\n"
                                       " Exploding: OPENSE   C  ->  OPENSE.$C\n"
                                       "Extracting: OPENSE   C  ->  OPENSE.$C0\n"
                                       " Exploding: NAVIDAD  C  ->  NAVIDAD.$C\n"
                                       "Extracting: NAVIDAD  C  ->  NAVIDAD.$C0\n"
                                       " Exploding: TMSIM    C  ->  TMSIM.$C\n"
                                       "Extracting: TMSIM    C  ->  TMSIM.$C0\n"
                                       " Exploding: REALDEBG C  ->  REALDEBG.$C\n"
                                       "Extracting: REALDEBG C  ->  REALDEBG.$C0\n"
                                       " Exploding: SPED52   C  ->  SPED52.$C\n"
                                       "Extracting: SPED52   C  ->  SPED52.$C0\n");
  for (std::size_t i = 0; i < entries.size(); i += 2) {
    const Source& source = sources[i / 2];
    SCOPED_TRACE(source.file);
    const std::vector<uint8_t> content = ReadTestData(source.file);
    const std::string base = std::string(source.name) + ".$" + static_cast<char>(source.type);
    EXPECT_EQ(ReadBytes(directory.File(base)), Extracted(entries[i], content));
    EXPECT_EQ(ReadBytes(directory.File(base + "0")), Extracted(entries[i + 1], content));
  }
}

TEST(MorvexProgram, FatalErrorsOfTheReaderGiveTheirStatus) {
  const std::vector<uint8_t> stream = DigitsStream();
  struct Case {
    const char* what;
    std::function<void(std::vector<Volume>&)> breakIt;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"invalid Hobeta file", [](std::vector<Volume>& v) { v[0].file.fileSize = 272; },
       "\nError: invalid Hobeta file NAME.$Z\n", 2},
      {"not an archive", [](std::vector<Volume>& v) { v[0].file.start = 0; },
       "\nError: NAME.$Z isn't a Kelpa archive!\n", 6},
      // The header arrives, three of the nine data bytes do not.
      {"truncated", [](std::vector<Volume>& v) { v[0].file.length = 28; },
       "\nError: unexpected archive end\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    std::vector<Volume> volumes = SingleArchive("NAME", stream);
    c.breakIt(volumes);
    WriteVolumes(directory.path(), volumes);
    const RunResult result = RunProgram("morvex", {"NAME"}, directory.path());
    EXPECT_EQ(result.standardOutput, kBanner + c.output);
    EXPECT_EQ(result.exitStatus, c.status);
  }
}

}  // namespace
}  // namespace morvex::testing
