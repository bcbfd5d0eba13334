// listbasic_test.cc: morvex-view's BASIC listings against Fuse's listbasic for the same programs
// (the sample archive's BASIC files, and a program with every 48K keyword and character), the
// program handed to listbasic as a tape file written here. listbasic names no autostart line, so
// that one line of ours is left out of the comparison.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/basic_program.h"
#include "support/run_binary.h"
#include "view/view_test_support.h"

#ifndef MORVEX_LISTBASIC
#define MORVEX_LISTBASIC ""
#endif

namespace morvex::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// One tape block: its length, the flag byte, the data and their XOR check byte.
void AppendTapeBlock(Bytes& tape, uint8_t flag, const Bytes& data) {
  const std::size_t length = data.size() + 2;
  tape.push_back(static_cast<uint8_t>(length));
  tape.push_back(static_cast<uint8_t>(length >> 8));
  uint8_t check = flag;
  tape.push_back(flag);
  for (const uint8_t byte : data) {
    tape.push_back(byte);
    check ^= byte;
  }
  tape.push_back(check);
}

// A tape of one BASIC program: a header block (type 0, a name, the data length, the autostart
// line or 32768 for none, the program's length without variables) and the data block.
Bytes ProgramTape(const Bytes& data, std::size_t programLength, long autostart) {
  Bytes header = {0, 'T', 'E', 'S', 'T', ' ', ' ', ' ', ' ', ' ', ' '};
  const auto word = [&header](std::size_t value) {
    header.push_back(static_cast<uint8_t>(value));
    header.push_back(static_cast<uint8_t>(value >> 8));
  };
  word(data.size());
  word(autostart < 0 ? 32768 : static_cast<std::size_t>(autostart));
  word(programLength);
  Bytes tape;
  AppendTapeBlock(tape, 0x00, header);
  AppendTapeBlock(tape, 0xFF, data);
  return tape;
}

std::vector<std::string> ListedByFuse(const TemporaryDirectory& directory, const Bytes& tape) {
  WriteBytes(directory.File("program.tap"), tape);
  const RunResult run = RunProgram(MORVEX_LISTBASIC, {"program.tap"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return Lines(run.standardOutput);
}

std::vector<std::string> ListedByUs(const TemporaryDirectory& directory,
                                    const std::vector<std::string>& arguments) {
  const RunResult run = RunProgram("morvex-view", arguments, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  std::vector<std::string> lines = Lines(run.standardOutput);
  if (!lines.empty() && lines[0].rfind("Autostart: LINE ", 0) == 0) lines.erase(lines.begin());
  return lines;
}

bool HaveListbasic() { return std::string(MORVEX_LISTBASIC).size() > 0; }

TEST(ListbasicPeer, SampleArchiveProgramsListAsFuseListsThem) {
  if (!HaveListbasic()) GTEST_SKIP() << "listbasic (fuse-emulator-utils) is not installed";
  TemporaryDirectory directory;
  for (const char* volume : {"SAMPLE.$Z0", "SAMPLE.$Z1"}) {
    WriteBytes(directory.File(volume),
               ReadBytes(std::string(MORVEX_SOURCE_DIR) + "/examples/" + volume));
  }
  const RunResult extracted = RunProgram("morvex", {"SAMPLE"}, directory.path());
  ASSERT_EQ(extracted.exitStatus, 0) << extracted.standardOutput;
  int programs = 0;
  for (const std::string& name : ListDirectory(directory.path())) {
    if (name.size() < 3 || name.substr(name.size() - 3) != ".$B") continue;
    SCOPED_TRACE(name);
    ++programs;
    const Bytes file = ReadBytes(directory.File(name));
    ASSERT_GE(file.size(), 17u);
    const std::size_t start = file[9] | (file[10] << 8);
    const std::size_t length = file[11] | (file[12] << 8);
    const std::size_t total = start > length ? start : length;
    const std::size_t program = start < length ? start : length;
    const Bytes data(file.begin() + 17, file.begin() + 17 + static_cast<long>(total));
    long autostart = -1;
    if (file[17 + total] == 0x80 && file[18 + total] == 0xAA) {
      autostart = file[19 + total] | (file[20 + total] << 8);
    }
    const std::vector<std::string> ours = ListedByUs(directory, {name});
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, ListedByFuse(directory, ProgramTape(data, program, autostart)));
  }
  EXPECT_EQ(programs, 4);
}

TEST(ListbasicPeer, EveryKeywordAndCharacterListsAsFuseListsThem) {
  if (!HaveListbasic()) GTEST_SKIP() << "listbasic (fuse-emulator-utils) is not installed";
  Bytes program;
  int number = 1;
  const auto addLine = [&program, &number](Bytes text) {
    const Bytes line = BasicLine(number, std::move(text));
    program.insert(program.end(), line.begin(), line.end());
    number += 7;
  };
  // The 128K machine's two extra keywords (0xA3, 0xA4) are graphics on the 48K one, where
  // listbasic lists them as keywords: they are left out here.
  for (int code = 0xA5; code <= 0xFF; ++code) {
    const auto token = static_cast<uint8_t>(code);
    addLine({token});
    addLine({'a', token, 'b'});
    addLine({' ', token, ' ', '1'});
    addLine({0xF5, token, 0xF5});
  }
  for (int code = 0; code < 0xA3; ++code) addLine({'x', static_cast<uint8_t>(code), 'y', 'z', 'w'});
  addLine({0xF5, '1', '.', '5', 0x0E, 0x81, 0x40, 0, 0, 0, '+', '2', 0x0E, 0, 0, 2, 0, 0});
  addLine({0xF5, 0x16, 1, 2, 0x17, 3, 4, 0x10, 2, 0x11, 7, '"', 0x90, 0x8F, 0x7F, '"'});
  TemporaryDirectory directory;
  WriteBytes(directory.File("program.raw"), program);
  EXPECT_EQ(ListedByUs(directory, {"-t", "B", "program.raw"}),
            ListedByFuse(directory, ProgramTape(program, program.size(), -1)));
}

}  // namespace
}  // namespace morvex::testing
