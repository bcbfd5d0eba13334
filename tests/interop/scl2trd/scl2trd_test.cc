// Cross-check of the two writers against an independent converter: Fuse's scl2trd turns the
// .scl container that morvex-image writes into a .trd image, whose catalogue, disk description
// and data area must equal, byte for byte but for the disk label, those of the .trd image that
// morvex-image writes for the same inputs. Sectors 9 to 15 of track 0 are used by neither
// (the converter leaves a mark of its own there).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/test_data.h"

namespace morvex::testing {
namespace {

constexpr std::size_t kLabelOffset = 8 * 256 + 0xF5;  // 8 bytes in sector 8 of track 0
constexpr std::size_t kLabelSize = 8;
constexpr std::size_t kUnusedStart = 9 * 256;  // sectors 9 to 15 of track 0
constexpr std::size_t kUnusedEnd = 16 * 256;

// A Hobeta file `name`.$`type` holding `sectors` sectors of repeatable bytes.
Volume HobetaOf(const std::string& name, uint8_t type, uint16_t start, int sectors, uint32_t seed) {
  Volume volume;
  volume.fileName = name;
  volume.fileName += ".$";
  volume.fileName += static_cast<char>(type);
  volume.file.name = name;
  volume.file.type = type;
  volume.file.start = start;
  volume.file.length = static_cast<uint16_t>(sectors * 256);
  volume.file.sectors = sectors;
  volume.file.data = SampleBytes(static_cast<std::size_t>(sectors) * 256, seed);
  return volume;
}

// `prefix` and the digits of `number` (appended in place: GCC 12 warns wrongly about the
// overlap of a concatenation here).
std::string Numbered(std::string prefix, int number) {
  prefix += std::to_string(number);
  return prefix;
}

struct Case {
  const char* what;
  std::vector<Volume> files;  // written into the directory
  std::vector<std::string> inputs;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  {
    Case c{"a mixed set", {}, {}};
    c.files = {HobetaOf("boot", 'B', 300, 2, 1),      HobetaOf("empty", 'C', 0, 0, 2),
               HobetaOf("screen", 'C', 16384, 27, 3), HobetaOf("big", 'C', 0, 255, 4),
               HobetaOf("lower", 'b', 10, 1, 5),      HobetaOf("nothing", 'D', 0, 0, 6)};
    for (const Volume& file : c.files) c.inputs.push_back(file.fileName);
    cases.push_back(c);
  }
  {
    Case c{"a full catalogue", {}, {}};
    for (int i = 0; i < 128; ++i) {
      c.files.push_back(HobetaOf(Numbered("f", i), 'C', 0, i % 5, 100 + i));
      c.inputs.push_back(c.files.back().fileName);
    }
    cases.push_back(c);
  }
  {
    Case c{"every sector in use", {}, {}};
    for (int i = 0; i < 9; ++i) {
      c.files.push_back(HobetaOf(Numbered("full", i), 'C', 0, 255, 200 + i));
      c.inputs.push_back(c.files.back().fileName);
    }
    c.files.push_back(HobetaOf("rest", 'C', 0, 249, 300));
    c.inputs.push_back(c.files.back().fileName);
    cases.push_back(c);
  }
  {
    Case c{"real files from an archive", {}, {"GAMES"}};
    std::vector<Entry> entries;
    for (const char* file : {"zx/basic-come3.bas", "zx/screen-navidad.scr", "zx/text-sped52.txt"}) {
      const std::vector<uint8_t> content = ReadTestData(file);
      const std::string name = std::string(file).substr(3, 6);
      entries.push_back(ImplodedEntry(name, 'C', name == "text-s" ? 1 : 0, content));
      entries.push_back(StoredEntry(name + "~", 'C', content));
    }
    c.files = SingleArchive("GAMES", StreamBytes(entries), "GAMES");
    cases.push_back(c);
  }
  return cases;
}

// The number of bytes in which the converter's .trd of `scl` and our `trd` differ, but for the
// label and the sectors neither uses.
std::size_t DifferencesAfterConversion(const TemporaryDirectory& directory, const std::string& scl,
                                       const std::string& trd) {
  const RunResult converted = RunProgram(MORVEX_SCL2TRD, {scl, "theirs.trd"}, directory.path());
  EXPECT_EQ(converted.exitStatus, 0) << converted.standardError;
  std::vector<uint8_t> ours = ReadBytes(directory.File(trd));
  std::vector<uint8_t> theirs = ReadBytes(directory.File("theirs.trd"));
  EXPECT_EQ(ours.size(), 655360u) << trd;
  EXPECT_EQ(theirs.size(), 655360u) << scl;
  if (ours.size() != theirs.size()) return ours.size() + theirs.size();
  for (std::vector<uint8_t>* image : {&ours, &theirs}) {
    std::fill(image->begin() + kLabelOffset, image->begin() + kLabelOffset + kLabelSize, 0);
    std::fill(image->begin() + kUnusedStart, image->begin() + kUnusedEnd, 0);
  }
  std::size_t differences = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) differences += ours[i] != theirs[i];
  return differences;
}

// Disks split over several images, volumes put on as they are, and images appended to: each
// .scl converts into the .trd written alongside it.
TEST(Scl2trd, SplitAsIsAndAppendedImagesConvertToo) {
  TemporaryDirectory directory;
  std::vector<Volume> files;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    files.push_back(HobetaOf(Numbered("f", i), 'C', 0, 250 - i, 400 + i));
    names.push_back(files.back().fileName);
  }
  std::vector<Entry> entries;
  for (int i = 0; i < 3; ++i)
    entries.push_back(StoredEntry(Numbered("e", i), 'C', SampleBytes(40000, 500 + i)));
  const std::vector<Volume> set = VolumeSet("SET", StreamBytes(entries));
  files.insert(files.end(), set.begin(), set.end());
  WriteVolumes(directory.path(), files);
  std::vector<std::string> arguments = {"--split", "OUT.trd"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const RunResult split = RunProgram("morvex-image", arguments, directory.path());
  ASSERT_EQ(split.exitStatus, 0) << split.standardError;
  // The first ten files (2455 sectors) fill the first disk; the eleventh would pass 2544.
  const std::vector<std::vector<std::string>> disks = {
      std::vector<std::string>(names.begin(), names.begin() + 10),
      std::vector<std::string>(names.begin() + 10, names.end())};
  for (std::size_t disk = 0; disk < disks.size(); ++disk) {
    std::vector<std::string> sclArguments = {Numbered("PART", static_cast<int>(disk)) + ".scl"};
    sclArguments.insert(sclArguments.end(), disks[disk].begin(), disks[disk].end());
    ASSERT_EQ(RunProgram("morvex-image", sclArguments, directory.path()).exitStatus, 0);
    EXPECT_EQ(DifferencesAfterConversion(directory, sclArguments[0],
                                         Numbered("OUT", static_cast<int>(disk) + 1) + ".trd"),
              0u);
  }
  EXPECT_FALSE(FileExists(directory.File("OUT3.trd")));
  for (const char* format : {"VOL.scl", "VOL.trd"}) {
    const RunResult asIs = RunProgram("morvex-image", {"--as-is", format, "SET"}, directory.path());
    ASSERT_EQ(asIs.exitStatus, 0) << asIs.standardError;
    const RunResult appended =
        RunProgram("morvex-image", {"--append", format, names[0], names[1]}, directory.path());
    ASSERT_EQ(appended.exitStatus, 0) << appended.standardError;
  }
  EXPECT_EQ(DifferencesAfterConversion(directory, "VOL.scl", "VOL.trd"), 0u);
}

TEST(Scl2trd, ConvertsOurSclIntoOurTrd) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    WriteVolumes(directory.path(), c.files);
    for (const char* output : {"ours.scl", "ours.trd"}) {
      std::vector<std::string> arguments{output};
      arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
      const RunResult result = RunProgram("morvex-image", arguments, directory.path());
      ASSERT_EQ(result.exitStatus, 0) << output << ": " << result.standardError;
    }
    const RunResult converted =
        RunProgram(MORVEX_SCL2TRD, {"ours.scl", "theirs.trd"}, directory.path());
    ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;

    std::vector<uint8_t> ours = ReadBytes(directory.File("ours.trd"));
    std::vector<uint8_t> theirs = ReadBytes(directory.File("theirs.trd"));
    ASSERT_EQ(ours.size(), 655360u);
    ASSERT_EQ(theirs.size(), 655360u);
    for (std::vector<uint8_t>* image : {&ours, &theirs}) {
      std::fill(image->begin() + kLabelOffset, image->begin() + kLabelOffset + kLabelSize, 0);
      std::fill(image->begin() + kUnusedStart, image->begin() + kUnusedEnd, 0);
    }
    std::size_t differences = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (ours[i] != theirs[i] && differences++ == 0) first = i;
    }
    EXPECT_EQ(differences, 0u) << "first at offset " << first;
  }
}

}  // namespace
}  // namespace morvex::testing
