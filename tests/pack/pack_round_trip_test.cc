// Round trips through the built programs: morvex-pack packs files in a directory of its own,
// morvex extracts the archive into another, and every extracted Hobeta file must carry the
// input's TR-DOS values and the bytes that the entry holds. Archives of one file and of many
// volumes, with volume boundaries at every kind of place in the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive/entry_header.h"
#include "archive/hobeta_header.h"
#include "packer/entry_packer.h"
#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/test_data.h"
#include "support/token_fixture.h"
#include "trdos/hobeta_file.h"
#include "trdos/trd_image.h"

namespace morvex::testing {
namespace {

// The extracted name of a TR-DOS file, as morvex makes it for names of plain characters.
std::string ExtractedName(const TrdosFile& file) {
  std::string name(file.name.begin(), file.name.end());
  name.erase(name.find_last_not_of(' ') + 1);
  return name + ".$" + static_cast<char>(file.type);
}

// What an input file stands for, and under which name morvex writes it out.
struct Expected {
  std::string extractedName;
  TrdosFile file;
};

struct PackRun {
  RunResult pack;
  RunResult extract;
  std::vector<std::string> archiveFiles;  // the files that morvex-pack left in its directory
};

// Packs `inputs` (written under their names into a fresh directory) into ARCH with `options`,
// then extracts ARCH into a subdirectory.
PackRun PackAndExtract(const std::map<std::string, std::vector<uint8_t>>& inputs,
                       const std::vector<std::string>& options, TemporaryDirectory& directory) {
  std::vector<std::string> arguments = options;
  arguments.push_back("ARCH");
  for (const auto& [name, bytes] : inputs) {
    WriteBytes(directory.File(name), bytes);
    arguments.push_back(name);
  }
  PackRun run;
  run.pack = RunProgram("morvex-pack", arguments, directory.path());
  for (const std::string& name : ListDirectory(directory.path())) {
    if (name.rfind("ARCH.", 0) == 0) run.archiveFiles.push_back(name);
  }
  const std::string out = directory.File("out");
  EXPECT_TRUE(MakeDirectory(out));
  run.extract = RunProgram("morvex", {"../ARCH"}, out);
  return run;
}

// Checks one extracted file against the TR-DOS file it came from: the same header values and
// sector count, the same bytes over the entry's unpacked size, and zero bytes after them.
void ExpectExtracted(const std::string& directory, const Expected& expected) {
  SCOPED_TRACE(expected.extractedName);
  const std::vector<uint8_t> bytes = ReadBytes(directory + "/" + expected.extractedName);
  TrdosFile extracted;
  ASSERT_EQ(ReadHobetaFile(bytes.data(), bytes.size(), extracted), kTrdosOk);
  const TrdosFile& file = expected.file;
  EXPECT_EQ(extracted.name, file.name);
  EXPECT_EQ(extracted.type, file.type);
  EXPECT_EQ(extracted.start, file.start);
  EXPECT_EQ(extracted.length, file.length);
  EXPECT_EQ(extracted.sectors, file.sectors);
  const uint32_t size = EntryUnpackedSize(file);
  ASSERT_EQ(extracted.data.size(), file.data.size());
  EXPECT_TRUE(std::equal(file.data.begin(), file.data.begin() + size, extracted.data.begin()));
  // Past the entry's bytes morvex writes zero bytes to the end of the last sector: when the
  // input held zeros there too, the extracted file is the input's Hobeta file byte for byte.
  EXPECT_TRUE(std::all_of(extracted.data.begin() + size, extracted.data.end(),
                          [](uint8_t byte) { return byte == 0; }));
}

TrdosFile RawFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  TrdosFile file;
  file.name.fill(' ');
  std::copy(name.begin(), name.begin() + std::min<std::size_t>(name.size(), 8), file.name.begin());
  file.type = 'C';
  file.start = 32768;
  file.length = static_cast<uint16_t>(bytes.size());
  file.sectors = static_cast<uint8_t>((bytes.size() + 255) / 256);
  file.data = bytes;
  file.data.resize(file.sectors * 256u, 0);
  return file;
}

// The name under which a corpus file goes in as raw data: a tape's gets ".raw" added.
std::string RawTapeName(const std::string& name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".tap" ? name + ".raw" : name;
}

std::vector<uint8_t> Text(std::size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ",    "tape ", "loader ", "LOAD \"\" CODE\r", "disk ",
                                       "sector ", "of ",   "and ",    "ZX Spectrum ",     "\r"};
  const std::vector<uint8_t> choice = SeededBytes(seed, size, 10);
  std::vector<uint8_t> text;
  for (std::size_t i = 0; text.size() < size; ++i) {
    const std::string word = kWords[choice[i % choice.size()]];
    text.insert(text.end(), word.begin(), word.end());
  }
  text.resize(size);
  return text;
}

TEST(PackRoundTrip, GeneratedInputsOfEveryEdgeSize) {
  std::map<std::string, std::vector<uint8_t>> inputs;
  std::vector<Expected> expected;
  for (uint32_t size : {1u, 2u, 255u, 256u, 5631u, 5632u, 32768u, 65280u}) {
    const std::pair<std::string, std::vector<uint8_t>> kinds[] = {
        {"r", SeededBytes(size, size)},
        {"z", std::vector<uint8_t>(size, 0)},
        {"e", std::vector<uint8_t>(size, 0xE5)},
        {"t", Text(size, size)},
    };
    for (const auto& [prefix, bytes] : kinds) {
      const std::string name = prefix + std::to_string(size);
      inputs[name + ".bin"] = bytes;
      expected.push_back({name + ".$C", RawFile(name, bytes)});
    }
  }
  TemporaryDirectory directory;
  const PackRun run = PackAndExtract(inputs, {}, directory);
  ASSERT_EQ(run.pack.exitStatus, 0) << run.pack.standardError;
  EXPECT_EQ(run.pack.standardError, "");
  EXPECT_GT(run.archiveFiles.size(), 1u);  // the random files alone need more than one volume
  EXPECT_EQ(run.archiveFiles[0], "ARCH.$Z0");
  ASSERT_EQ(run.extract.exitStatus, 0) << run.extract.standardOutput;
  EXPECT_EQ(run.extract.standardOutput.find("error"), std::string::npos)
      << run.extract.standardOutput;
  for (const Expected& e : expected) ExpectExtracted(directory.File("out"), e);
}

TEST(PackRoundTrip, CorpusFilesInEveryModeAndMethod) {
  const char* const names[] = {"basic-come3.bas",    "code-memoedit4.bin", "code-opense-rom.bin",
                               "screen-navidad.scr", "tap-tmsim.tap",      "text-realdebug.txt",
                               "text-sped52.txt"};
  const std::vector<std::vector<std::string>> optionSets = {{},
                                                            {"--fast"},
                                                            {"-m", "stored"},
                                                            {"-m", "binary"},
                                                            {"-m", "text"},
                                                            {"-m", "implode", "--fast"}};
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(options.empty() ? "default" : options.back());
    std::map<std::string, std::vector<uint8_t>> inputs;
    std::vector<Expected> expected;
    for (const char* name : names) {
      const std::vector<uint8_t> bytes = ReadTestData(std::string("zx/") + name);
      // A tape is read as a tape by its name; under another one its bytes go in as raw data.
      const std::string given = RawTapeName(name);
      inputs[given] = bytes;
      const TrdosFile file = RawFile(given, bytes);
      expected.push_back({ExtractedName(file), file});
    }
    // Every file as code at 32768, its .bas or .scr extension notwithstanding.
    std::vector<std::string> asCode = {"-t", "C", "-s", "32768"};
    asCode.insert(asCode.end(), options.begin(), options.end());
    TemporaryDirectory directory;
    const PackRun run = PackAndExtract(inputs, asCode, directory);
    ASSERT_EQ(run.pack.exitStatus, 0) << run.pack.standardError;
    EXPECT_EQ(run.archiveFiles, std::vector<std::string>{"ARCH.$Z"});
    ASSERT_EQ(run.extract.exitStatus, 0) << run.extract.standardOutput;
    for (const Expected& e : expected) ExpectExtracted(directory.File("out"), e);
  }
}

TEST(PackRoundTrip, DiskImagesAndHobetaFiles) {
  // Four real images: a deleted entry, a duplicate name, sector counts that disagree with the
  // length, a full catalogue of 128 files; and a Hobeta file.
  std::map<std::string, std::vector<uint8_t>> inputs;
  std::vector<Expected> expected;
  std::map<std::string, int> seen;  // morvex gives a repeated name a suffix: NAME.$T0, ...
  auto expect = [&](const TrdosFile& file) {
    std::string name = ExtractedName(file);
    const int earlier = seen[name]++;
    if (earlier > 0) name += static_cast<char>('0' + earlier - 1);
    expected.push_back({name, file});
  };
  for (const char* image : {"savetrd1", "savetrd2", "savetrd3", "savetrd4"}) {
    const std::vector<uint8_t> bytes = ReadTestData(std::string("trdos/") + image + ".trd.gz");
    inputs[std::string(image) + ".trd"] = bytes;
  }
  HobetaFile hobeta;
  hobeta.name = "prog";
  hobeta.type = 'B';
  hobeta.start = 700;
  hobeta.length = 650;
  hobeta.data = Text(704, 3);
  inputs["prog.$B"] = HobetaBytes(hobeta);
  for (const auto& [name, bytes] : inputs) {  // in the order the packer is given them
    std::vector<TrdosFile> files;
    if (name == "prog.$B") {
      files.emplace_back();
      ASSERT_EQ(ReadHobetaFile(bytes.data(), bytes.size(), files.back()), kTrdosOk);
    } else {
      TrdDiskInfo info;
      ASSERT_EQ(ReadTrdImage(bytes.data(), bytes.size(), files, info), kTrdosOk);
    }
    for (const TrdosFile& file : files) expect(file);
  }
  TemporaryDirectory directory;
  const PackRun run = PackAndExtract(inputs, {}, directory);
  ASSERT_EQ(run.pack.exitStatus, 0) << run.pack.standardError;
  ASSERT_EQ(run.extract.exitStatus, 0) << run.extract.standardOutput;
  EXPECT_EQ(expected.size(), 4u + 2 + 3 + 128 + 1);
  for (const Expected& e : expected) ExpectExtracted(directory.File("out"), e);
}

// "f0", "f1", ...: built by appending, which GCC 12's -Wrestrict does not misread.
std::string NumberedName(const char* prefix, std::size_t number) {
  std::string name = prefix;
  name += std::to_string(number);
  return name;
}

// Stored entries of random bytes whose sizes put the volume boundaries where a test wants them.
struct BoundaryCase {
  const char* what;
  std::vector<uint32_t> sizes;
  std::vector<std::string> archiveFiles;
};

TEST(PackRoundTrip, VolumeBoundariesAnywhereInTheStream) {
  const BoundaryCase cases[] = {
      {"the whole stream fills one file", {65258}, {"ARCH.$Z"}},
      {"one byte more: a second volume of one byte", {65259}, {"ARCH.$Z0", "ARCH.$Z1"}},
      {"boundary inside the second header", {65248, 100}, {"ARCH.$Z0", "ARCH.$Z1"}},
      {"boundary inside the second entry's data", {65200, 1000}, {"ARCH.$Z0", "ARCH.$Z1"}},
      {"boundary between two entries", {65258, 10}, {"ARCH.$Z0", "ARCH.$Z1"}},
      {"two full volumes and no third", {65258, 65258}, {"ARCH.$Z0", "ARCH.$Z1"}},
      {"one entry across three volumes", {10, 65280, 65280}, {"ARCH.$Z0", "ARCH.$Z1", "ARCH.$Z2"}},
      {"ten volumes, the last one byte short",
       {65258, 65258, 65258, 65258, 65258, 65258, 65258, 65258, 65258, 65257},
       {"ARCH.$Z0", "ARCH.$Z1", "ARCH.$Z2", "ARCH.$Z3", "ARCH.$Z4", "ARCH.$Z5", "ARCH.$Z6",
        "ARCH.$Z7", "ARCH.$Z8", "ARCH.$Z9"}},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::vector<uint8_t>> inputs;
    std::vector<Expected> expected;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string name = NumberedName("f", i);
      const std::vector<uint8_t> bytes = SeededBytes(static_cast<uint32_t>(i + 1), c.sizes[i]);
      inputs[name] = bytes;
      expected.push_back({name + ".$C", RawFile(name, bytes)});
    }
    TemporaryDirectory directory;
    const PackRun run = PackAndExtract(inputs, {"-m", "stored"}, directory);
    ASSERT_EQ(run.pack.exitStatus, 0) << run.pack.standardError;
    EXPECT_EQ(run.archiveFiles, c.archiveFiles);
    ASSERT_EQ(run.extract.exitStatus, 0) << run.extract.standardOutput;
    for (const Expected& e : expected) ExpectExtracted(directory.File("out"), e);
  }
}

}  // namespace
}  // namespace morvex::testing
