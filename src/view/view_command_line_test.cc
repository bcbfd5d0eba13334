// view_command_line_test.cc: what morvex-view's arguments mean, and which are refused.
#include "view/view_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

struct Parsed {
  bool ok = false;
  ViewCommandLine commandLine;
  std::string error;
};

Parsed Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "morvex-view");
  // The parsed record points into the arguments, so they outlive the test.
  static std::vector<std::vector<std::string>> kept;
  kept.push_back(arguments);
  std::vector<char*> argv;
  for (std::string& argument : kept.back()) argv.push_back(argument.data());
  Parsed parsed;
  parsed.ok = ParseViewCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.commandLine,
                                   parsed.error);
  return parsed;
}

TEST(ViewCommandLine, ReadsEveryOptionInEachForm) {
  struct Case {
    std::vector<std::string> arguments;
    char type;
    const char* output;
    int scale;
    bool force;
  };
  const Case cases[] = {
      {{"F"}, 0, nullptr, 1, false},
      {{"-t", "B", "F"}, 'B', nullptr, 1, false},
      {{"-tc", "F"}, 'C', nullptr, 1, false},
      {{"--type=#", "F"}, '#', nullptr, 1, false},
      {{"F", "-o", "a.png", "--scale", "3"}, 0, "a.png", 3, false},
      {{"-oa.png", "--scale=8", "-f", "F"}, 0, "a.png", 8, true},
      {{"--output", "a.png", "--force", "F"}, 0, "a.png", 1, true},
      {{"--", "-o"}, 0, nullptr, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const Parsed parsed = Parse(c.arguments);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.commandLine.type, c.type);
    EXPECT_EQ(parsed.commandLine.output == nullptr, c.output == nullptr);
    if (c.output != nullptr) {
      EXPECT_STREQ(parsed.commandLine.output, c.output);
    }
    EXPECT_EQ(parsed.commandLine.scale, c.scale);
    EXPECT_EQ(parsed.commandLine.force, c.force);
    EXPECT_NE(parsed.commandLine.file, nullptr);
  }
}

TEST(ViewCommandLine, RefusesWhatCannotBeMeant) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{}, "no file given"},
      {{"A", "B"}, "one file at a time"},
      {{"-x", "F"}, "unknown option -x"},
      {{"-t", "BC", "F"}, "-t takes one TR-DOS type character (B, C, D, # ...)"},
      {{"F", "-t"}, "-t takes one TR-DOS type character (B, C, D, # ...)"},
      {{"-t", " ", "F"}, "-t takes one TR-DOS type character (B, C, D, # ...)"},
      {{"--scale", "0", "F"}, "--scale takes a whole number from 1 to 8"},
      {{"--scale", "9", "F"}, "--scale takes a whole number from 1 to 8"},
      {{"--scale=12", "F"}, "--scale takes a whole number from 1 to 8"},
      {{"F", "-o"}, "-o takes the name of the PNG file to write"},
      {{"--typeB", "F"}, "unknown option --typeB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Parsed parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(ViewCommandLine, HelpAndVersionNeedNoFile) {
  EXPECT_TRUE(Parse({"-h"}).commandLine.help);
  EXPECT_TRUE(Parse({"--help"}).ok);
  EXPECT_TRUE(Parse({"--version"}).commandLine.version);
}

}  // namespace
}  // namespace morvex
