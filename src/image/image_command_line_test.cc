// image_command_line_test.cc: the command lines morvex-image takes and the ones it refuses,
// each with what it makes of them or what it says.
#include "image/image_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

struct Parsed {
  std::vector<std::string> arguments;  // what the parsed pointers point into
  bool ok = false;
  ImageCommandLine commandLine;
  std::string error;
};

Parsed Parse(const std::vector<std::string>& arguments) {
  Parsed parsed;
  parsed.arguments = arguments;
  parsed.arguments.insert(parsed.arguments.begin(), "morvex-image");
  std::vector<char*> argv;
  for (std::string& argument : parsed.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  parsed.ok = ParseImageCommandLine(static_cast<int>(argv.size()) - 1, argv.data(),
                                    parsed.commandLine, parsed.error);
  return parsed;
}

TEST(ImageCommandLine, ReadsOutputInputsAndOptionsAnywhere) {
  struct Case {
    std::vector<std::string> arguments;
    bool force, verbose;
    const char* label;  // nullptr: none
    ImageFormat format;
    std::vector<std::string> inputs;
  };
  const Case cases[] = {
      {{"out.trd", "GAMES"}, false, false, nullptr, ImageFormat::Trd, {"GAMES"}},
      {{"OUT.SCL", "a", "b.$Z", "c.trd"},
       false,
       false,
       nullptr,
       ImageFormat::Scl,
       {"a", "b.$Z", "c.trd"}},
      {{"-f", "dir.x/out.Trd", "a"}, true, false, nullptr, ImageFormat::Trd, {"a"}},
      {{"out.trd", "a", "-v", "--force"}, true, true, nullptr, ImageFormat::Trd, {"a"}},
      {{"-fv", "out.trd", "a"}, true, true, nullptr, ImageFormat::Trd, {"a"}},
      {{"--label", "MY DISK", "out.trd", "a"}, false, false, "MY DISK", ImageFormat::Trd, {"a"}},
      {{"-v", "--label=GAMES", "out.trd", "a"}, false, true, "GAMES", ImageFormat::Trd, {"a"}},
      {{"--label", "12345678", "out.trd", "a"}, false, false, "12345678", ImageFormat::Trd, {"a"}},
      {{"--label=", "out.trd", "a"}, false, false, "", ImageFormat::Trd, {"a"}},
      // "--" ends the options; a lone "-" is a name
      {{"out.trd", "--", "-f", "-"}, false, false, nullptr, ImageFormat::Trd, {"-f", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Parsed parsed = Parse(c.arguments);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.commandLine.force, c.force);
    EXPECT_EQ(parsed.commandLine.verbose, c.verbose);
    EXPECT_FALSE(parsed.commandLine.help);
    if (c.label == nullptr) {
      EXPECT_EQ(parsed.commandLine.label, nullptr);
    } else {
      ASSERT_NE(parsed.commandLine.label, nullptr);
      EXPECT_STREQ(parsed.commandLine.label, c.label);
    }
    EXPECT_EQ(parsed.commandLine.format, c.format);
    std::vector<std::string> inputs(parsed.commandLine.inputs.begin(),
                                    parsed.commandLine.inputs.end());
    EXPECT_EQ(inputs, c.inputs);
  }
}

TEST(ImageCommandLine, RefusesWithAReason) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{}, "no output named"},
      {{"-f"}, "no output named"},
      {{"out.trd"}, "no input named"},
      {{"out.dsk", "a"}, "the output out.dsk must end in .scl or .trd"},
      {{"out.trd.bak", "a"}, "the output out.trd.bak must end in .scl or .trd"},
      {{"-y", "out.trd", "a"}, "unknown option -y"},
      {{"-fy", "out.trd", "a"}, "unknown option -y"},
      {{"--forced", "out.trd", "a"}, "unknown option --forced"},
      {{"out.trd", "a", "--label"}, "--label needs a name"},
      {{"--label", "123456789", "out.trd", "a"},
       "the label \"123456789\" is longer than 8 characters"},
      {{"--label", "tab\there", "out.trd", "a"},
       "the label may hold printable ASCII characters only"},
      // -l was the label's short form: it lists one image now, and says where the label went.
      {{"-l", "MYDISK", "out.trd", "a"}, "-l lists one IMAGE (the disk label is --label NAME)"},
      {{"-l"}, "-l needs an image"},
      {{"-x", "disk.trd", "dir", "more"}, "-x takes an IMAGE and at most a folder DIR"},
      {{"-l", "-x", "disk.trd"}, "-l lists an image and -x writes its files out: give one of them"},
      {{"-l", "--raw", "disk.trd"}, "--raw goes with -x, not -l"},
      {{"-l", "-f", "disk.trd"},
       "-l reads an image: --label, --append, --split, --as-is and -f write one"},
      {{"-l", "--no-clobber", "disk.trd"}, "--no-clobber goes with -x, not -l"},
      {{"-x", "-f", "--no-clobber", "disk.trd"},
       "-f replaces a differing file and --no-clobber keeps it: give one of them"},
      {{"--raw", "out.trd", "a"},
       "--raw goes with -x: the files of an image written out as their data alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Parsed parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(ImageCommandLine, HelpNeedsNothingElse) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, {"--help"}, {"-fh", "out.dsk"}}) {
    const Parsed parsed = Parse(arguments);
    EXPECT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.commandLine.help);
  }
}

TEST(ImageCommandLine, ExtensionsMatchInEitherCaseAtTheEndOnly) {
  EXPECT_TRUE(HasExtension("a.scl", ".scl"));
  EXPECT_TRUE(HasExtension("A.SCL", ".scl"));
  EXPECT_TRUE(HasExtension("x/y.sCl", ".scl"));
  EXPECT_TRUE(HasExtension(".trd", ".trd"));
  EXPECT_FALSE(HasExtension("a.scl.gz", ".scl"));
  EXPECT_FALSE(HasExtension("ascl", ".scl"));
  EXPECT_FALSE(HasExtension("trd", ".trd"));
}

}  // namespace
}  // namespace morvex
