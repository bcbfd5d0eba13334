// Cross-check of the packer against an independent decoder: every imploded entry of an archive
// that morvex-pack wrote, wrapped as a ZIP member of method 6 (zip_member.h), must come out of
// unzip as the bytes the packer was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/entry_header.h"
#include "archive/hobeta_header.h"
#include "explode/explode.h"
#include "support/run_binary.h"
#include "support/test_data.h"
#include "support/token_fixture.h"
#include "support/zip_member.h"

namespace morvex {
namespace {

using testing::ReadBytes;
using testing::RunProgram;
using testing::TemporaryDirectory;
using testing::WriteBytes;

// The archive stream of the volumes `names` in `directory`: each volume's first `length` data
// bytes, in order.
std::vector<uint8_t> ReadStream(const TemporaryDirectory& directory,
                                const std::vector<std::string>& names) {
  std::vector<uint8_t> stream;
  for (const std::string& name : names) {
    const std::vector<uint8_t> volume = ReadBytes(directory.File(name));
    EXPECT_GE(volume.size(), kHobetaHeaderSize);
    if (volume.size() < kHobetaHeaderSize) return {};
    const uint16_t length = ReadLittle16(volume.data() + 11);
    stream.insert(stream.end(), volume.begin() + kHobetaHeaderSize,
                  volume.begin() + kHobetaHeaderSize + length);
  }
  return stream;
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Packs the inputs with `options`, then checks every imploded entry with unzip. Returns how many
// entries were imploded, per table set.
std::vector<int> CheckImplodedEntries(const std::vector<Input>& inputs,
                                      const std::vector<std::string>& options) {
  TemporaryDirectory directory;
  // Every input as raw code, whose entry holds its bytes alone, whatever its extension.
  std::vector<std::string> arguments = {"-t", "C"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("A");
  for (const Input& input : inputs) {
    WriteBytes(directory.File(input.name), input.bytes);
    arguments.push_back(input.name);
  }
  const testing::RunResult pack = RunProgram("morvex-pack", arguments, directory.path());
  EXPECT_EQ(pack.exitStatus, 0) << pack.standardError;
  std::vector<std::string> volumes;
  for (const std::string& name : testing::ListDirectory(directory.path())) {
    if (name.rfind("A.$Z", 0) == 0) volumes.push_back(name);
  }
  const std::vector<uint8_t> stream = ReadStream(directory, volumes);
  std::vector<int> imploded(3, 0);
  std::size_t at = 0;
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    if (at + kEntryHeaderSize > stream.size()) {
      ADD_FAILURE() << "the stream ends early";
      break;
    }
    EntryInfo info;
    DescribeEntry(stream.data() + at, info);
    at += kEntryHeaderSize;
    const std::vector<uint8_t> packed(stream.begin() + at, stream.begin() + at + info.packedSize);
    at += info.packedSize;
    EXPECT_EQ(info.unpackedSize, input.bytes.size());
    if (info.method != kImplode) continue;
    const TableSet set = ChooseTableSet(info.flags, info.unpackedSize);
    ++imploded[static_cast<int>(set)];
    WriteBytes(directory.File("entry.zip"), testing::ImplodedZipArchive(set, packed, input.bytes));
    const testing::RunResult unzip =
        RunProgram(MORVEX_UNZIP, {"-p", "entry.zip", "member"}, directory.path());
    EXPECT_EQ(unzip.exitStatus, 0) << unzip.standardError;
    EXPECT_EQ(unzip.standardOutput.size(), input.bytes.size());
    EXPECT_TRUE(unzip.standardOutput == std::string(input.bytes.begin(), input.bytes.end()));
  }
  EXPECT_EQ(at, stream.size());
  return imploded;
}

std::vector<Input> CorpusInputs() {
  std::vector<Input> inputs;
  for (const char* name :
       {"basic-come3.bas", "code-memoedit4.bin", "code-opense-rom.bin", "screen-navidad.scr",
        "tap-tmsim.tap", "text-realdebug.txt", "text-sped52.txt"}) {
    // A tape is read as a tape by its name; under another one its bytes go in as raw data.
    const std::string given = std::string(name) == "tap-tmsim.tap" ? "tap-tmsim.raw" : name;
    inputs.push_back({given, testing::ReadTestData(std::string("zx/") + name)});
  }
  std::vector<uint8_t> runs;
  for (int i = 0; runs.size() < 65280; ++i) runs.insert(runs.end(), 97 + i % 300, uint8_t(i));
  runs.resize(65280);
  inputs.push_back({"runs", runs});
  inputs.push_back({"zeros", std::vector<uint8_t>(32768, 0)});
  inputs.push_back({"pairs", testing::SeededBytes(9, 20000, 2)});
  return inputs;
}

TEST(PackInterop, UnzipGivesBackEveryImplodedEntry) {
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"--fast"}, {"-m", "binary"}, {"-m", "text"}}) {
    SCOPED_TRACE(options.empty() ? "default" : options.back());
    const std::vector<int> imploded = CheckImplodedEntries(CorpusInputs(), options);
    if (options.empty()) {
      EXPECT_GT(imploded[static_cast<int>(TableSet::Binary)], 0);
      EXPECT_GT(imploded[static_cast<int>(TableSet::LongText)], 0);
    }
  }
}

}  // namespace
}  // namespace morvex
