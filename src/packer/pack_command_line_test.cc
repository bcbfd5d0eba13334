// pack_command_line_test.cc: morvex-pack's options, their values and the mistakes in them.
#include "packer/pack_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

int Parse(std::vector<std::string> arguments, PackCommandLine& commandLine, std::string& message) {
  arguments.insert(arguments.begin(), "morvex-pack");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParsePackCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, message);
}

TEST(PackCommandLine, ReadsOptionsAnywhereAndNamesInOrder) {
  PackCommandLine line;
  std::string message;
  ASSERT_EQ(Parse({"--fast", "GAMES", "--label", "MYGAMES", "a.$C", "-mtext", "-f", "b.trd", "-t",
                   "B", "-s", "0x4000", "--", "-odd"},
                  line, message),
            0)
      << message;
  EXPECT_EQ(line.archive, "GAMES");
  ASSERT_EQ(line.inputs.size(), 3u);
  EXPECT_EQ(line.inputs[0].path, "a.$C");
  EXPECT_EQ(line.inputs[1].path, "b.trd");
  EXPECT_EQ(line.inputs[2].path, "-odd");
  // -t and -s hold for the files after them.
  EXPECT_EQ(line.inputs[1].raw.type, 'C');
  EXPECT_FALSE(line.inputs[1].raw.startGiven);
  EXPECT_EQ(line.inputs[2].raw.type, 'B');
  EXPECT_TRUE(line.inputs[2].raw.startGiven);
  EXPECT_EQ(line.inputs[2].raw.start, 16384);
  EXPECT_TRUE(line.labelGiven);
  EXPECT_EQ(line.label, "MYGAMES");
  EXPECT_EQ(line.mode, ParseMode::Greedy);
  EXPECT_EQ(line.method, MethodChoice::ImplodeText);
  EXPECT_TRUE(line.force);
  EXPECT_FALSE(line.help);
}

TEST(PackCommandLine, LongFormsAndNamesForOneFile) {
  PackCommandLine line;
  std::string message;
  ASSERT_EQ(Parse({"--force", "--label=OWN", "A", "--name", "FIRST", "one.bin", "two.bin",
                   "--type=B", "--autostart", "10", "--start", "100", "-nTHIRD", "three.bas",
                   "--ignore-checksum", "--method", "stored"},
                  line, message),
            0)
      << message;
  EXPECT_TRUE(line.force);
  EXPECT_TRUE(line.ignoreChecksum);
  EXPECT_EQ(line.label, "OWN");
  EXPECT_EQ(line.method, MethodChoice::Stored);
  ASSERT_EQ(line.inputs.size(), 3u);
  // -n names the next file alone; -t, -s and -a hold for every file after them.
  EXPECT_TRUE(line.inputs[0].nameGiven);
  EXPECT_EQ(line.inputs[0].name, "FIRST");
  EXPECT_FALSE(line.inputs[1].nameGiven);
  EXPECT_EQ(line.inputs[2].name, "THIRD");
  EXPECT_EQ(line.inputs[2].raw.type, 'B');
  EXPECT_TRUE(line.inputs[2].raw.autostartGiven);
  EXPECT_EQ(line.inputs[2].raw.autostart, 10);
  EXPECT_EQ(line.inputs[2].raw.start, 100);
  EXPECT_FALSE(line.inputs[1].raw.autostartGiven);
  PackCommandLine appending;
  ASSERT_EQ(Parse({"--append", "A", "f"}, appending, message), 0);
  EXPECT_TRUE(appending.append);
}

TEST(PackCommandLine, DefaultsWithoutOptions) {
  PackCommandLine line;
  std::string message;
  ASSERT_EQ(Parse({"A", "f"}, line, message), 0);
  EXPECT_EQ(line.mode, ParseMode::Optimal);
  EXPECT_EQ(line.method, MethodChoice::Smallest);
  EXPECT_FALSE(line.force);
  EXPECT_FALSE(line.append);
  EXPECT_FALSE(line.labelGiven);
  ASSERT_EQ(line.inputs.size(), 1u);
  EXPECT_EQ(line.inputs[0].raw.type, 'C');
  EXPECT_FALSE(line.inputs[0].raw.startGiven);
}

TEST(PackCommandLine, MethodNames) {
  const std::pair<const char*, MethodChoice> cases[] = {{"stored", MethodChoice::Stored},
                                                        {"implode", MethodChoice::Implode},
                                                        {"binary", MethodChoice::ImplodeBinary},
                                                        {"text", MethodChoice::ImplodeText}};
  for (const auto& [name, choice] : cases) {
    PackCommandLine line;
    std::string message;
    ASSERT_EQ(Parse({"-m", name, "A", "f"}, line, message), 0) << name;
    EXPECT_EQ(line.method, choice) << name;
  }
}

TEST(PackCommandLine, HelpNeedsNothingElse) {
  PackCommandLine line;
  std::string message;
  ASSERT_EQ(Parse({"-h"}, line, message), 0);
  EXPECT_TRUE(line.help);
  PackCommandLine longHelp;
  ASSERT_EQ(Parse({"--help"}, longHelp, message), 0);
  EXPECT_TRUE(longHelp.help);
  PackCommandLine version;
  ASSERT_EQ(Parse({"A", "--version"}, version, message), 0);
  EXPECT_TRUE(version.version);
  EXPECT_NE(std::string(PackUsageText()).find("Usage: morvex-pack"), std::string::npos);
}

TEST(PackCommandLine, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no archive name given"},
      {{"A"}, "no file to pack given"},
      {{"-x", "A", "f"}, "unknown option -x"},
      {{"-fo", "A", "f"}, "unknown option -fo"},
      {{"--forced", "A", "f"}, "unknown option --forced"},
      {{"--force=yes", "A", "f"}, "unknown option --force=yes"},
      {{"-o", "A", "f"},
       "-o is not an option of morvex-pack: -f (--force) replaces an existing archive"},
      {{"A", "f", "--label"}, "option --label needs a value"},
      {{"-l", "MYGAMES", "A", "f"}, "unknown option -l"},
      {{"A", "f", "--name"}, "option --name needs a value"},
      {{"--label", "NINECHARS", "A", "f"},
       "the archive's own name must have 1 to 8 printable characters: \"NINECHARS\""},
      {{"A", "-n", "NINECHARS", "f"},
       "a TR-DOS name must have 1 to 8 printable characters: \"NINECHARS\""},
      {{"A", "f", "-n", "LAST"}, "-n LAST names the next file, but no file follows"},
      {{"-n", "X", "A", "f"},
       "-n names a file to pack, not the archive: --label gives the archive's own name"},
      {{"-f", "--append", "A", "f"},
       "--append keeps the archive and -f replaces it: give one of them"},
      {{"-a", "10000", "A", "f"}, "an autostart line is a number from 0 to 9999: \"10000\""},
      {{"-m", "zip", "A", "f"}, "unknown method \"zip\" (stored, implode, binary or text)"},
      {{"-t", "CC", "A", "f"}, "a TR-DOS type is one character: \"CC\""},
      {{"-s", "65536", "A", "f"}, "a TR-DOS start is a number from 0 to 65535: \"65536\""},
      {{"-s", "-1", "A", "f"}, "a TR-DOS start is a number from 0 to 65535: \"-1\""},
      {{"-s", "12x", "A", "f"}, "a TR-DOS start is a number from 0 to 65535: \"12x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PackCommandLine line;
    std::string message;
    EXPECT_EQ(Parse(c.arguments, line, message), 1);
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
}  // namespace morvex
