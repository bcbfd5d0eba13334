// Tests of morvex-scan given an archive's name as morvex takes it, the form for scripts: every
// failure of an entry made here (data that do not decode are the decoder's own tests' to make),
// alone and with a fatal error of the archive after it, named with its reason and ending with
// status 1, where morvex -t ends with 0; the names morvex resolves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

// An entry that fails its CRC check.
Entry BadCrc(const std::string& name) {
  Entry entry = StoredEntry(name, 'C', SampleBytes(100, 7));
  entry.header.crc ^= 1;
  return entry;
}

// An entry of a method that is neither stored nor imploded.
Entry UnknownMethod(const std::string& name) {
  Entry entry = StoredEntry(name, 'C', SampleBytes(100, 8));
  entry.header.method = 5;
  return entry;
}

// An entry whose header announces more packed bytes than the archive holds: the stream is cut.
Entry CutShort(const std::string& name) {
  Entry entry = StoredEntry(name, 'C', SampleBytes(100, 10));
  entry.data.resize(40);
  return entry;
}

TEST(ScanNameForm, EveryFailedEntryIsNamedAndFailsTheRunWhereMorvexEndsWithZero) {
  const Entry good = StoredEntry("GOOD", 'C', SampleBytes(50, 1));
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    int scanStatus;
    std::string lines;  // morvex-scan's lines for the archive GAMES.$Z
    int morvexStatus;   // morvex -t on the same archive
  };
  const std::string head = "GAMES.$Z: ARCHIVE: 1 volume, ";
  const Case cases[] = {
      {"every entry good", {good}, 0, head + "1 entry, 1 good, 0 failed\n", 0},
      {"a CRC that differs",
       {BadCrc("BAD"), good},
       1,
       head + "2 entries, 1 good, 1 failed\n  failed BAD.$C: fails its CRC check\n",
       0},
      {"an unknown method",
       {good, UnknownMethod("ODD")},
       1,
       head + "2 entries, 1 good, 1 failed\n  failed ODD.$C: unknown method 5, skipped\n",
       0},
      {"two failures, each named",
       {BadCrc("ONE"), good, UnknownMethod("TWO")},
       1,
       head + "3 entries, 1 good, 2 failed\n  failed ONE.$C: fails its CRC check\n"
              "  failed TWO.$C: unknown method 5, skipped\n",
       0},
      {"a CRC that differs, then the archive ends early",
       {BadCrc("BAD"), CutShort("CUT")},
       1,
       head + "1 entry, 0 good, 1 failed; unexpected archive end\n"
              "  failed BAD.$C: fails its CRC check\n",
       3},
      {"an unknown method, then the archive ends early",
       {UnknownMethod("ODD"), CutShort("CUT")},
       1,
       head + "1 entry, 0 good, 1 failed; unexpected archive end\n"
              "  failed ODD.$C: unknown method 5, skipped\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), SingleArchive("GAMES", StreamBytes(c.entries)));
    const RunResult scan = RunProgram("morvex-scan", {"-q", "GAMES"}, directory.path());
    EXPECT_EQ(scan.exitStatus, c.scanStatus);
    const std::size_t summary = scan.standardOutput.find("1 archive");
    EXPECT_EQ(scan.standardOutput.substr(0, summary), c.scanStatus == 0 ? "" : c.lines);
    EXPECT_EQ(scan.standardError, "");
    const RunResult full = RunProgram("morvex-scan", {"GAMES"}, directory.path());
    EXPECT_EQ(full.exitStatus, c.scanStatus);
    EXPECT_EQ(full.standardOutput.rfind(c.lines, 0), 0u) << full.standardOutput;
    const RunResult morvex = RunProgram("morvex", {"-t", "GAMES"}, directory.path());
    EXPECT_EQ(morvex.exitStatus, c.morvexStatus);
  }
}

// The name as morvex takes it: without its extension, as a set from any of its volumes, in
// another case; and what is no archive.
TEST(ScanNameForm, NamesResolveAsMorvexResolvesThem) {
  const std::vector<uint8_t> two = StreamBytes({StoredEntry("ONE", 'C', SampleBytes(40000, 1)),
                                                StoredEntry("TWO", 'C', SampleBytes(40000, 2))});
  const std::vector<Volume> set = VolumeSet("ARCHIVE", two);
  struct Case {
    const char* what;
    std::vector<std::string> files;  // the set's volumes under these names
    std::vector<std::string> arguments;
    int status;
    std::string output;  // the lines before the summary
  };
  const std::string setLine = ": ARCHIVE: 2 volumes, 2 entries, 2 good, 0 failed\n";
  const Case cases[] = {
      {"a set by its name", {"GAMES.$Z0", "GAMES.$Z1"}, {"GAMES"}, 0, "GAMES.$Z0" + setLine},
      {"a set by a later volume",
       {"GAMES.$Z0", "GAMES.$Z1"},
       {"GAMES.$Z1"},
       0,
       "GAMES.$Z0" + setLine},
      {"a set by a volume that is not there",
       {"GAMES.$Z0", "GAMES.$Z1"},
       {"GAMES.$Z3"},
       0,
       "GAMES.$Z0" + setLine},
      {"a name in another case", {"games.$z0", "Games.$Z1"}, {"GAMES"}, 0, "games.$z0" + setLine},
      {"a folder whose set has volumes in two cases, read once",
       {"sub/games.$z0", "sub/GAMES.$Z1"},
       {"sub"},
       0,
       "sub/games.$z0" + setLine},
      {"in a folder",
       {"sub/GAMES.$Z0", "sub/GAMES.$Z1"},
       {"sub/GAMES"},
       0,
       "sub/GAMES.$Z0" + setLine},
      {"no such archive", {}, {"GAMES"}, 1, "GAMES: can't open archive GAMES.$Z\n"},
      {"no such set", {}, {"GAMES.$Z2"}, 1, "GAMES.$Z2: can't open archive GAMES.$Z0\n"},
      {"a usage error", {"GAMES.$Z0", "GAMES.$Z1"}, {"--no-such-option", "GAMES"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(_WIN32)
    // Names of another case are the name itself there, shown as typed.
    if (std::string(c.what).find("case") != std::string::npos) continue;
#endif
    TemporaryDirectory directory;
    ASSERT_TRUE(MakeDirectory(directory.File("sub")));
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      Volume volume = set[i];
      volume.fileName = c.files[i];
      WriteVolumes(directory.path(), {volume});
    }
    const RunResult scan = RunProgram("morvex-scan", c.arguments, directory.path());
    EXPECT_EQ(scan.exitStatus, c.status) << scan.standardError;
    const std::size_t summary = scan.standardOutput.find("1 archive");
    EXPECT_EQ(scan.standardOutput.substr(0, summary), c.output);
  }
}

}  // namespace
}  // namespace morvex::testing
