// Cross-check of the encoder and the decoder against an independent one: packed data made from
// tokens are wrapped as a ZIP member of method 6 (imploded), with the code descriptions in
// front in the ZIP form, and unzip must give back the original bytes, as ExplodeEntry does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explode/code_tables.h"
#include "explode/crc32.h"
#include "explode/explode.h"
#include "implode/token_encoder.h"
#include "support/run_binary.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

using testing::ReadBytes;
using testing::RunProgram;
using testing::TemporaryDirectory;
using testing::WriteBytes;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A description in the ZIP form: its first byte is the number of run bytes minus one.
void PutZipTree(std::vector<uint8_t>& out, const uint8_t* description) {
  out.push_back(static_cast<uint8_t>(description[0] - 1));
  out.insert(out.end(), description + 1, description + 1 + description[0]);
}

// A one-member archive: local header, data, central directory, end record.
std::vector<uint8_t> ZipArchive(TableSet set, const std::vector<uint8_t>& packed,
                                const std::vector<uint8_t>& original) {
  const TableSetCodes codes = CodesOf(set);
  std::vector<uint8_t> data;
  if (set == TableSet::LongText) PutZipTree(data, codes.literalTree);
  PutZipTree(data, codes.lengthTree);
  PutZipTree(data, codes.distanceTree);
  data.insert(data.end(), packed.begin(), packed.end());

  // Bit 1: 8 KiB window (7 distance low bits); bit 2: literals are coded (three trees).
  const uint16_t flags = set == TableSet::LongText ? 0x0006 : 0x0000;
  const uint32_t crc = ~EntryCrc(original.data(), static_cast<uint32_t>(original.size()));
  const std::string name = "member";
  std::vector<uint8_t> zip;
  auto common = [&](std::vector<uint8_t>& out) {
    Put16(out, 10);      // version needed: 1.0
    Put16(out, flags);   // general-purpose flags
    Put16(out, 6);       // method: imploded
    Put16(out, 0);       // time
    Put16(out, 0x0021);  // date: 1 January 1980
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(original.size()));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);  // extra field length
  };
  Put32(zip, 0x04034B50);
  common(zip);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());

  const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
  Put32(zip, 0x02014B50);
  Put16(zip, 20);  // made by: version 2.0, MS-DOS attributes
  common(zip);
  Put16(zip, 0);  // comment length
  Put16(zip, 0);  // disk number
  Put16(zip, 0);  // internal attributes
  Put32(zip, 0);  // external attributes
  Put32(zip, 0);  // offset of the local header
  zip.insert(zip.end(), name.begin(), name.end());
  const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directoryOffset;

  Put32(zip, 0x06054B50);
  Put16(zip, 0);  // this disk
  Put16(zip, 0);  // disk of the directory
  Put16(zip, 1);  // entries on this disk
  Put16(zip, 1);  // entries in all
  Put32(zip, directorySize);
  Put32(zip, directoryOffset);
  Put16(zip, 0);  // comment length
  return zip;
}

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
    WriteBytes(directory.File("test.zip"), ZipArchive(c.set, packed, c.original));
    const testing::RunResult unzip =
        RunProgram(MORVEX_UNZIP, {"-p", "test.zip", "member"}, directory.path());
    EXPECT_EQ(unzip.exitStatus, 0) << unzip.standardError;
    EXPECT_EQ(unzip.standardOutput.size(), c.original.size());
    EXPECT_TRUE(unzip.standardOutput == std::string(c.original.begin(), c.original.end()));

    Platform platform;
    const testing::ExplodeRun run = testing::RunExplode(packed, flags, size, platform);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.outputCount, size);
    EXPECT_EQ(CheckEntryCrc(run.output.data(), size, EntryCrc(c.original.data(), size)), 0);
  }
}

}  // namespace
}  // namespace morvex
