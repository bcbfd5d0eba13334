// basic_listing_test.cc: program lines to listing text: spacing of keywords, hidden numbers,
// control codes, graphics, lines that lie about their lengths, variables and the autostart line.
#include "zxfiles/basic_listing.h"
#include "support/basic_program.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <string>
#include <vector>

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::BasicLine;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string List(const BasicProgram& program) {
  TextSink counter;
  ListBasic(program, counter);
  std::string text(counter.length, '\0');
  TextSink sink{text.data(), text.size()};
  ListBasic(program, sink);
  EXPECT_EQ(sink.length, text.size());
  return text;
}

std::string ListRaw(const Bytes& bytes) {
  // Held in a heap block of exactly its size, so that reading past it is caught.
  const Bytes copy = bytes;
  return List(BasicFromRaw(copy.data(), copy.size()));
}

TEST(BasicListing, KeywordsTakeTheMachinesSpacing) {
  struct Case {
    const char* what;
    Bytes text;
    const char* listed;
  };
  const Case cases[] = {
      {"statement", {0xF5, '"', 'a', '"'}, "   10 PRINT \"a\"\n"},
      {"keyword after keyword", {0xFA, 'a', 0xCB, 0xEC, '1', '0'}, "   10 IF a THEN GO TO 10\n"},
      {"function, no blank before", {0xF5, 'a', '+', 0xAF, 'b', '$'}, "   10 PRINT a+CODE b$\n"},
      {"RND INKEY$ PI: no blank after",
       {0xF5, 0xA5, '*', 0xA7, '+', 0xA6},
       "   10 PRINT RND*PI+INKEY$\n"},
      {"comparisons bare", {0xFA, 'a', 0xC7, 'b', 0xC9, 'c'}, "   10 IF a<=b<>c\n"},
      {"OR and AND set off", {0xFA, 'a', 0xC5, 'b', 0xC6, 'c'}, "   10 IF a OR b AND c\n"},
      {"blank before kept out after blank", {0xF5, ' ', 0xCC}, "   10 PRINT  TO \n"},
      {"two-word keywords", {0xED, '1', ':', 0xCE, 'a'}, "   10 GO SUB 1: DEF FN a\n"},
      {"last keyword", {0xFF}, "   10 COPY \n"},
      {"a keyword ending in # takes no blank after",
       {0xD3, '4', ';', 0xD4, '4'},
       "   10 OPEN #4; CLOSE #4\n"},
      {"128K tokens are graphics here", {0xF5, '"', 0xA3, 0xA4, '"'}, "   10 PRINT \"\\t\\u\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListRaw(BasicLine(10, c.text)), c.listed);
  }
}

TEST(BasicListing, CharactersWithoutAsciiFormAreEscaped) {
  struct Case {
    const char* what;
    Bytes text;
    const char* listed;
  };
  const Case cases[] = {
      {"UDGs", {0x90, 0x91, 0xA2}, "    1\\a\\b\\s\n"},
      {"copyright", {0x7F}, "    1\\*\n"},
      {"backslash", {'\\'}, "    1\\\\\n"},
      {"pound and up arrow as stored", {0x60, 0x5E}, "    1`^\n"},
      {"block graphics",
       {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x8F},
       "    1\\  \\ '\\' \\''\\ .\\ :\\'.\\':\\. \\::\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListRaw(BasicLine(1, c.text)), c.listed);
  }
}

TEST(BasicListing, HiddenNumbersAndControlCodesAreLeftOut) {
  struct Case {
    const char* what;
    Bytes text;
    const char* listed;
  };
  const Case cases[] = {
      {"five-byte form", {0xF5, '1', 0x0E, 0, 0, 1, 0, 0, '+', '2'}, "   10 PRINT 1+2\n"},
      {"colour codes with one operand", {0xF5, 0x10, '7', 0x11, '1', 'x'}, "   10 PRINT x\n"},
      {"AT and TAB with two", {0xF5, 0x16, 'a', 'b', 0x17, 'c', 'd', 'y'}, "   10 PRINT y\n"},
      {"marker at the end of the line", {0xF5, '9', 0x0E, 0}, "   10 PRINT 9\n"},
      {"other control codes", {'a', 0x00, 0x06, 0x0D, 'b'}, "   10ab\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListRaw(BasicLine(10, c.text)), c.listed);
  }
}

TEST(BasicListing, LinesAreFoundByTheirStoredLengths) {
  struct Case {
    const char* what;
    Bytes program;
    const char* listed;
  };
  const Case cases[] = {
      {"two lines", Join({BasicLine(10, {0xF5, 'a'}), BasicLine(9999, {0xF5, 'b'})}),
       "   10 PRINT a\n 9999 PRINT b\n"},
      {"five-digit line number", BasicLine(16383, {0xFB}), "16383 CLS \n"},
      {"line number 16384 ends the program", Join({BasicLine(1, {0xFB}), BasicLine(16384, {0xFB})}),
       "    1 CLS \n"},
      {"length past the end: listed to the end",
       Join({BasicLine(1, {0xFB}), BasicLine(2, Text("ab"), 500)}), "    1 CLS \n    2ab\n"},
      {"length zero: an empty line, then its text read as the next line",
       Join({BasicLine(1, Text("ab"), 0)}), "    1\n"},
      {"short length: the next line starts where it says",
       Join({BasicLine(1, {0xF5, 0x00, 0x02, 0x02, 0x00, 0xFB}, 1), BasicLine(3, {0xFB})}),
       "    1 PRINT \n    2 CLS \n    3 CLS \n"},
      {"a header cut short", Join({BasicLine(1, {0xFB}), {0x00, 0x02, 0x05}}), "    1 CLS \n"},
      {"no program", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListRaw(c.program), c.listed);
  }
}

TEST(BasicListing, TrdosFileListsItsProgramNotItsVariablesAndNamesItsAutostart) {
  const Bytes program =
      Join({BasicLine(10, {0xF1, 'a', '=', '1'}), BasicLine(20, {0xEC, '1', '0'})});
  Bytes data = program;
  const Bytes variables = {0x61, 0, 0, 1, 0, 0};  // a = 1, as a number variable
  data.insert(data.end(), variables.begin(), variables.end());
  const Bytes autostart = {0x80, 0xAA, 20, 0};
  data.insert(data.end(), autostart.begin(), autostart.end());
  data.resize(256);  // the rest of the sector
  const auto programLength = static_cast<uint16_t>(program.size());
  const auto withVariables = static_cast<uint16_t>(program.size() + variables.size());
  const char* listed = "Autostart: LINE 20\n   10 LET a=1\n   20 GO TO 10\n";
  EXPECT_EQ(List(BasicFromTrdosFile(data.data(), data.size(), withVariables, programLength)),
            listed);
  EXPECT_EQ(List(BasicFromTrdosFile(data.data(), data.size(), programLength, withVariables)),
            listed);
  data[withVariables + 1] = 0x00;  // no marker: no autostart
  EXPECT_EQ(List(BasicFromTrdosFile(data.data(), data.size(), withVariables, programLength)),
            "   10 LET a=1\n   20 GO TO 10\n");
}

TEST(BasicListing, RawProgramTakesATrailingAutostart) {
  Bytes data = Join({BasicLine(5, {0xFB}), {0x80, 0xAA, 0x05, 0x00}});
  EXPECT_EQ(ListRaw(data), "Autostart: LINE 5\n    5 CLS \n");
  data[data.size() - 1] = 0x80;  // line 32773: the machine would not run it
  EXPECT_EQ(ListRaw(data), "    5 CLS \n");
}

TEST(BasicListing, ShortBufferIsCutAndTheLengthStillCounted) {
  const Bytes program = BasicLine(10, {0xF5, '"', 'h', 'i', '"'});
  char buffer[8];
  TextSink sink{buffer, sizeof buffer};
  ListBasic(BasicFromRaw(program.data(), program.size()), sink);
  EXPECT_EQ(sink.length, std::string("   10 PRINT \"hi\"\n").size());
  EXPECT_FALSE(TextFitted(sink));
  EXPECT_EQ(std::string(buffer, sizeof buffer), "   10 PR");
}

TEST(BasicListing, StoredNumbersAndWhenTheyHideAnother) {
  struct Case {
    const char* what;
    uint8_t form[5];
    double value;
    double printed;
    bool hidden;
  };
  const Case cases[] = {
      {"small integer", {0, 0, 10, 0, 0}, 10, 10, false},
      {"negative small integer", {0, 0xFF, 0xFF, 0xFF, 0}, -1, -1, false},
      {"the machine's .5", {0x7F, 0x7F, 0xFF, 0xFF, 0xFF}, 0.49999999988358468, 0.5, false},
      {"the machine's .05", {0x7C, 0x4C, 0xCC, 0xCC, 0xCC}, 0.04999999998835847, 0.05, false},
      {"1.5", {0x81, 0x40, 0, 0, 0}, 1.5, 1.5, false},
      {"-2.5", {0x82, 0xA0, 0, 0, 0}, -2.5, -2.5, false},
      {"10 holding 5", {0, 0, 5, 0, 0}, 5, 10, true},
      {"0 holding a tiny number", {0x01, 0, 0, 0, 0}, std::ldexp(0.5, -127), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(StoredNumberValue(c.form), c.value);
    EXPECT_EQ(IsHiddenNumber(StoredNumberValue(c.form), c.printed), c.hidden);
  }
}

TEST(BasicListing, ProgramLinesAreKnownWithoutAHeader) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool basic;
  };
  const Case cases[] = {
      {"one line", {0, 10, 2, 0, 0xF5, 0x0D}, true},
      {"a line and variables", {0, 10, 2, 0, 0xF5, 0x0D, 0x61, 0, 0, 1, 0, 0}, true},
      {"no line end", {0, 10, 2, 0, 0xF5, 0xF5}, false},
      {"a length past the end", {0, 10, 9, 0, 0xF5, 0x0D}, false},
      {"an empty line", {0, 10, 0, 0, 0x0D}, false},
      {"a number too large first", {0x40, 0, 2, 0, 0xF5, 0x0D}, false},
      {"nothing", {}, false},
      {"code", {0xF3, 0xAF, 0x32, 0x00, 0x5C, 0xC9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksLikeBasic(c.bytes.data(), c.bytes.size()), c.basic);
  }
}

}  // namespace
}  // namespace morvex
