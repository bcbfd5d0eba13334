// Cross-check of the encoder and the decoder against an independent one: packed data made from
// tokens are wrapped as a ZIP member of method 6 (imploded), with the code descriptions in
// front in the ZIP form (zip_member.h), and unzip must give back the original bytes, as
// ExplodeEntry does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explode/code_tables.h"
#include "explode/crc32.h"
#include "explode/explode.h"
#include "implode/token_encoder.h"
#include "platform/memory_host.h"
#include "support/run_binary.h"
#include "support/token_fixture.h"
#include "support/zip_member.h"

namespace morvex {
namespace {

using testing::ReadBytes;
using testing::RunProgram;
using testing::TemporaryDirectory;
using testing::WriteBytes;

std::vector<uint8_t> DataFile(const char* name) {
  return ReadBytes(std::string(MORVEX_SOURCE_DIR) + "/tests/data/zx/" + name);
}

// Bytes that repeat at many distances: runs, a short cycle and copies of a longer stretch.
std::vector<uint8_t> Repetitive(size_t size) {
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t> stretch = testing::SeededBytes(99, 700);
  while (bytes.size() < size) {
    bytes.insert(bytes.end(), 500, 0);
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>("ABC"[i % 3]));
    bytes.insert(bytes.end(), stretch.begin(), stretch.end());
    bytes.insert(bytes.end(), 1000, 0xFF);
  }
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t size) {
  if (bytes.size() > size) bytes.resize(size);
  return bytes;
}

TEST(ImplodeInterop, UnzipAndExplodeEntryGiveBackTheOriginal) {
  struct Case {
    const char* what;
    TableSet set;
    std::vector<uint8_t> original;
  };
  const Case cases[] = {
      {"long text: manual", TableSet::LongText, DataFile("text-sped52.txt")},
      {"long text: machine code", TableSet::LongText, DataFile("code-opense-rom.bin")},
      {"long text: repetitive", TableSet::LongText, Repetitive(kEntryBufferSize)},
      {"short text: notes", TableSet::ShortText, DataFile("text-realdebug.txt")},
      {"short text: manual, the longest short-text entry", TableSet::ShortText,
       Prefix(DataFile("text-sped52.txt"), 5631)},
      {"short text: machine code", TableSet::ShortText, DataFile("code-memoedit4.bin")},
      {"short text: repetitive", TableSet::ShortText, Repetitive(5000)},
      {"binary: ROM", TableSet::Binary, DataFile("code-opense-rom.bin")},
      {"binary: screen", TableSet::Binary, DataFile("screen-navidad.scr")},
      {"binary: BASIC", TableSet::Binary, DataFile("basic-come3.bas")},
      {"binary: notes", TableSet::Binary, DataFile("text-realdebug.txt")},
      {"binary: repetitive", TableSet::Binary, Repetitive(kEntryBufferSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.original.empty());
    const uint32_t size = static_cast<uint32_t>(c.original.size());
    const uint8_t flags = c.set == TableSet::Binary ? 0 : 1;
    ASSERT_EQ(ChooseTableSet(flags, size), c.set);
    const std::vector<Token> tokens = testing::GreedyTokens(c.set, c.original);
    const std::vector<uint8_t> packed = EncodeTokens(c.set, tokens);

    TemporaryDirectory directory;
    WriteBytes(directory.File("test.zip"), testing::ImplodedZipArchive(c.set, packed, c.original));
    const testing::RunResult unzip =
        RunProgram(MORVEX_UNZIP, {"-p", "test.zip", "member"}, directory.path());
    EXPECT_EQ(unzip.exitStatus, 0) << unzip.standardError;
    EXPECT_EQ(unzip.standardOutput.size(), c.original.size());
    EXPECT_TRUE(unzip.standardOutput == std::string(c.original.begin(), c.original.end()));

    MemoryHost host;
    const testing::ExplodeRun run = testing::RunExplode(packed, flags, size, host);
    ASSERT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, size);
    EXPECT_EQ(CheckEntryCrc(run.output.data(), size, EntryCrc(c.original.data(), size)),
              CrcCheck::Good);
  }
}

}  // namespace
}  // namespace morvex
