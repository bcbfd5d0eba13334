// The names of extracted files are one rule: morvex, morvex-scan -x (Hobeta files and --raw) and
// the C interface give the same entry the same name, bytes that no file name holds included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvex/morvex.h"
#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/test_data.h"

namespace morvex::testing {
namespace {

// Entries whose names need the rule: DEL, a control byte and a byte above 0x7F (both shown as
// '?'), forbidden characters, a blank name, a blank inside, a lower-case type, an unprintable
// type, and the same name twice (the second takes a suffix).
std::vector<Entry> NamedEntries() {
  std::vector<Entry> entries;
  const struct {
    std::string name;
    uint8_t type;
  } names[] = {
      {"AB\x7F"
       "CD",
       'C'},
      {"X\x01Y:Z*", 'C'},
      {"HI\x80", 'B'},
      {"A.B,C+D", 'C'},
      {"        ", 'C'},
      {" IN SIDE", 'D'},
      {"lower", 'c'},
      {"TYPE", 0x7F},
      {"AB\x7F"
       "CD",
       'C'},
  };
  uint32_t seed = 1;
  for (const auto& named : names) {
    entries.push_back(StoredEntry(named.name, named.type, SampleBytes(300, seed++)));
  }
  return entries;
}

TEST(EntryNames, MorvexScanAndTheCInterfaceNameFilesAlike) {
  TemporaryDirectory directory;
  const std::vector<Volume> volumes = SingleArchive("NAMES", StreamBytes(NamedEntries()), "NAMES");
  const std::string archive = directory.File("arch");
  const std::string byMorvex = directory.File("morvex");
  ASSERT_TRUE(MakeDirectory(archive));
  ASSERT_TRUE(MakeDirectory(byMorvex));
  WriteVolumes(archive, volumes);
  WriteVolumes(byMorvex, volumes);

  // morvex extracts beside the archive; the archive's own file is no entry's.
  const RunResult morvex = RunProgram("morvex", {"NAMES"}, byMorvex);
  ASSERT_EQ(morvex.exitStatus, 0) << morvex.standardOutput;
  std::vector<std::string> morvexNames;
  for (const std::string& name : ListDirectory(byMorvex)) {
    if (name != "NAMES.$Z") morvexNames.push_back(name);
  }

  // The C interface: each entry's name and raw name, the suffix of the second AB_CD as morvex
  // gives it.
  std::vector<std::string> apiNames;
  std::vector<std::string> apiRawNames;
  morvex_archive* handle = nullptr;
  ASSERT_EQ(morvex_open((archive + "/NAMES").c_str(), &handle), MORVEX_OK);
  for (uint32_t index = 0;; ++index) {
    char name[16];
    std::size_t length = 0;
    const morvex_result result =
        morvex_entry_file_name(handle, index, 0, name, sizeof name, &length);
    if (result == MORVEX_END) break;
    ASSERT_EQ(result, MORVEX_OK);
    ASSERT_EQ(std::string(name).size(), length);
    apiNames.push_back(name);
    ASSERT_EQ(morvex_entry_file_name(handle, index, MORVEX_NAME_RAW, name, sizeof name, &length),
              MORVEX_OK);
    apiRawNames.push_back(name);
  }
  morvex_close(handle);
  ASSERT_EQ(apiNames.size(), 9u);
  EXPECT_EQ(apiNames[0], "AB_CD.$C");
  EXPECT_EQ(apiNames[1], "X_Y_Z_.$C");
  EXPECT_EQ(apiNames[2], "HI_.$B");
  EXPECT_EQ(apiNames[3], "A_B_C_D.$C");
  EXPECT_EQ(apiNames[4], "_.$C");
  EXPECT_EQ(apiNames[5], "_IN_SIDE.$D");
  EXPECT_EQ(apiNames[6], "lower.$c");
  EXPECT_EQ(apiNames[7], "TYPE.$_");
  EXPECT_EQ(apiNames[8], "AB_CD.$C");
  apiNames[8] += '0';
  std::vector<std::string> sorted = apiNames;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(morvexNames, sorted);

  // morvex-scan writes them under DIR/<folder>/<archive>/.
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "--raw" : "Hobeta files");
    const std::string out = directory.File(raw ? "raw" : "hobeta");
    std::vector<std::string> arguments = {"-q", "-x", out};
    if (raw) arguments.push_back("--raw");
    arguments.push_back("arch");
    const RunResult scan = RunProgram("morvex-scan", arguments, directory.path());
    ASSERT_EQ(scan.exitStatus, 0) << scan.standardOutput << scan.standardError;
    std::vector<std::string> expected = raw ? apiRawNames : apiNames;
    if (raw) expected[8] += '0';
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDirectory(out + "/NAMES.$Z"), expected);
  }
}

}  // namespace
}  // namespace morvex::testing
