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
