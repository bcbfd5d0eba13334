// zmakebas_test.cc: morvex-view's marked listings (--marks) against zmakebas, which makes BASIC
// programs from text: a program zmakebas made, listed marked and made again, is the same program
// byte for byte, control codes and hidden numbers included; and each corpus program's marked
// listing, made by zmakebas and listed again, is the same text, but for what zmakebas cannot
// take, named in the table of exceptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/basic_program.h"
#include "support/run_binary.h"
#include "view/view_test_support.h"

#ifndef MORVEX_ZMAKEBAS
#define MORVEX_ZMAKEBAS ""
#endif

namespace morvex::testing {
namespace {

using Bytes = std::vector<uint8_t>;

bool HaveZmakebas() { return std::string(MORVEX_ZMAKEBAS).size() > 0; }

// zmakebas's raw program (no tape header) from `text`.
Bytes Made(const TemporaryDirectory& directory, const std::string& text) {
  WriteBytes(directory.File("program.txt"), Bytes(text.begin(), text.end()));
  const RunResult run =
      RunProgram(MORVEX_ZMAKEBAS, {"-r", "-o", "program.bin", "program.txt"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return ReadBytes(directory.File("program.bin"));
}

std::string Marked(const TemporaryDirectory& directory, const Bytes& program) {
  WriteBytes(directory.File("listed.bas"), program);
  const RunResult run =
      RunProgram("morvex-view", {"--marks", "-t", "B", "listed.bas"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return run.standardOutput;
}

// A program line, `text` numbered `number`, at the end of `program`.
void AddLine(Bytes& program, int number, Bytes text) {
  const Bytes line = BasicLine(number, std::move(text));
  program.insert(program.end(), line.begin(), line.end());
}

TEST(ZmakebasPeer, ProgramsItMadeAreMadeAgainFromTheMarkedListing) {
  if (!HaveZmakebas()) GTEST_SKIP() << "zmakebas (Debian package zmakebas) is not installed";
  TemporaryDirectory directory;
  // Every kind of thing a marked listing writes: keywords, numbers of each form, the colour and
  // position codes in strings and REMs, UDGs, block graphics, the copyright and pound signs.
  const std::string text =
      "10 PRINT \\{0x10}\\{2}\"red\"\\{0x11}\\{6}\"on yellow\"\\{0x12}\\{1}\\{0x13}\\{1}\n"
      "20 PRINT \"\\{0x14}\\{1}inverse\\{0x14}\\{0}\\{0x15}\\{1}over\\{0x16}\\{5}\\{7}at\\{0x17}"
      "\\{3}\\{0}tab\"\n"
      "30 LET a=.5: LET b=1e3: LET c=BIN 1011: LET d=65535: LET e=-1.25: LET f=3.14159\n"
      "40 PRINT \"\\a\\b\\u\\:'\\ .\\'.\\::\\*`\\\\\": REM \\{0x10}\\{3}x\\{1}\\{0x7f}\n"
      "50 IF INKEY$<>\"\" THEN GO TO 10: REM spaces   kept\n"
      "60 DEF FN f(x)=x*x: PRINT FN f(2); TAB 4; AT 1,2;CHR$ 65\n";
  const Bytes made = Made(directory, text);
  ASSERT_FALSE(made.empty());
  const std::string listed = Marked(directory, made);
  EXPECT_NE(listed.find("\\{0x10}\\{2}"), std::string::npos) << listed;
  EXPECT_EQ(Made(directory, listed), made) << listed;
}

TEST(ZmakebasPeer, HiddenNumbersAreMarkedAndMadeAgainAsStored) {
  if (!HaveZmakebas()) GTEST_SKIP() << "zmakebas (Debian package zmakebas) is not installed";
  TemporaryDirectory directory;
  // PRINT 10 holding 5 (hidden), PRINT .5 in the machine's form 7F 7F FF FF FF, which differs
  // from 0.5 by less than 2^-30 of it, and GO TO 1 holding 1 (zmakebas's own form).
  Bytes program;
  AddLine(program, 1, {0xF5, '1', '0', 0x0E, 0, 0, 5, 0, 0});
  AddLine(program, 2, {0xF5, '.', '5', 0x0E, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF});
  AddLine(program, 3, {0xEC, '1', 0x0E, 0, 0, 1, 0, 0});
  const std::string listed = Marked(directory, program);
  EXPECT_EQ(listed,
            "    1 PRINT \\{0x31}\\{0x30}\\{0x0e}\\{0x00}\\{0x00}\\{0x05}\\{0x00}\\{0x00}\n"
            "    2 PRINT .5\n"
            "    3 GO TO 1\n");
  // zmakebas writes .5 as 80 00 00 00 00: the same value, other bytes; the rest as stored.
  Bytes expected = program;
  const Bytes zmakebasHalf = {0x80, 0, 0, 0, 0};
  std::copy(zmakebasHalf.begin(), zmakebasHalf.end(),
            expected.begin() + 14 + 4 + 4);  // line 2: after line 1, its head, PRINT .5 and 0x0E
  EXPECT_EQ(Made(directory, listed), expected);
  // Forms that only look odd hide nothing: BIN alone holding 0, and BIN digits with INVERSE codes
  // among them, read as the screen shows them. (zmakebas stores such numbers its own way, so
  // these come back as the same text, not as the same bytes.)
  Bytes odd;
  AddLine(odd, 4, {0xF5, 0xC4, 0x0E, 0, 0, 0, 0, 0});
  AddLine(odd, 5, {0xF5, 0xC4, '1', 0x14, 1, '1', 0x14, 0, '0', 0x0E, 0, 0, 6, 0, 0});
  const std::string oddListed = Marked(directory, odd);
  EXPECT_EQ(oddListed,
            "    4 PRINT BIN \n"
            "    5 PRINT BIN 1\\{0x14}\\{1}1\\{0x14}\\{0}0\n");
}

// zmakebas takes input lines of fewer than 2048 characters.
constexpr std::size_t kZmakebasLongestLine = 2000;

// The text without the spaces outside strings, which zmakebas drops where the program holds
// more of them than the listing's own spacing.
std::string WithoutLooseSpaces(const std::string& line) {
  std::string kept;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c != ' ' || quoted) kept += c;
  }
  return kept;
}

TEST(ZmakebasPeer, CorpusProgramsListTheSameAfterZmakebasMadeThem) {
  if (!HaveZmakebas()) GTEST_SKIP() << "zmakebas (Debian package zmakebas) is not installed";
  // What zmakebas cannot make as the machine stored it, and how the comparison allows for it.
  struct Exception {
    const char* file;
    bool longLine;     // a REM line of machine code longer than zmakebas's input lines: left out
    bool looseSpaces;  // spaces before keywords and at line ends: compared without them
  };
  const Exception exceptions[] = {
      {"basic-theliner49.bas", true, false},
      {"basic-thepainter47.bas", true, false},
      {"basic-tmsim.bas", false, true},
  };
  // The sample corpus as the benchmarks find it: MORVEX_CORPUS, else beside the source tree,
  // else the part of it kept in bench/corpus/.
  std::vector<std::string> folders;
  if (const char* named = std::getenv("MORVEX_CORPUS"))
    folders.push_back(std::string(named) + "/zx");
  folders.push_back(std::string(MORVEX_SOURCE_DIR) + "/../shared/corpus/zx");
  folders.push_back(std::string(MORVEX_SOURCE_DIR) + "/bench/corpus/zx");
  std::string corpus;
  std::vector<std::string> programs;
  for (const std::string& folder : folders) {
    for (const std::string& name : ListDirectory(folder)) {
      if (name.rfind("basic-", 0) == 0) programs.push_back(name);
    }
    corpus = folder;
    if (!programs.empty()) break;
  }
  ASSERT_FALSE(programs.empty()) << "no BASIC program of the sample corpus found";
  TemporaryDirectory directory;
  for (const std::string& name : programs) {
    SCOPED_TRACE(name);
    Exception rule{nullptr, false, false};
    for (const Exception& exception : exceptions) {
      if (name == exception.file) rule = exception;
    }
    const std::string first = Marked(directory, ReadBytes(corpus + "/" + name));
    std::vector<std::string> lines = Lines(first);
    std::string fed;
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
      if (line.size() > kZmakebasLongestLine) {
        EXPECT_TRUE(rule.longLine) << "a line of " << line.size() << " characters";
        continue;
      }
      fed += line + "\n";
      expected.push_back(rule.looseSpaces ? WithoutLooseSpaces(line) : line);
    }
    std::vector<std::string> second = Lines(Marked(directory, Made(directory, fed)));
    if (rule.looseSpaces) {
      for (std::string& line : second) line = WithoutLooseSpaces(line);
    } else {
      EXPECT_EQ(Lines(fed), second);
    }
    EXPECT_EQ(expected, second);
  }
}

}  // namespace
}  // namespace morvex::testing
