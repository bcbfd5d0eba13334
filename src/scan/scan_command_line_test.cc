// Tests of morvex-scan's command line: what each option sets, and every usage error.
#include "scan/scan_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

bool Parse(std::vector<std::string> arguments, ScanCommandLine& commandLine, std::string& error) {
  arguments.insert(arguments.begin(), "morvex-scan");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseScanCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, error);
}

TEST(ScanCommandLine, OptionsSetWhatTheySay) {
  ScanCommandLine c;
  std::string error;
  ASSERT_TRUE(Parse({"-qL", "-i", "*.$C", "--include=A*", "-j4", "--json", "-", "-x", "out",
                     "--trd", "--max-output=2M", "coll", "--", "-odd"},
                    c, error))
      << error;
  EXPECT_TRUE(c.quiet);
  EXPECT_TRUE(c.followLinks);
  EXPECT_EQ(c.includes, (std::vector<std::string>{"*.$C", "A*"}));
  EXPECT_EQ(c.jobs, 4u);
  EXPECT_EQ(c.json, "-");
  EXPECT_EQ(c.extractTo, "out");
  EXPECT_EQ(c.form, ExtractForm::Trd);
  EXPECT_EQ(c.maxOutput, 2u << 20);
  EXPECT_EQ(c.paths, (std::vector<std::string>{"coll", "-odd"}));
  ScanCommandLine defaults;
  ASSERT_TRUE(Parse({"-"}, defaults, error));  // a lone '-' is a path
  EXPECT_EQ(defaults.maxOutput, uint64_t{1} << 30);
  EXPECT_EQ(defaults.jobs, 0u);
  EXPECT_EQ(defaults.form, ExtractForm::Hobeta);
}

TEST(ScanCommandLine, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-q"},
      {"--bogus", "p"},
      {"-z", "p"},
      {"-j", "0", "p"},
      {"-j", "many", "p"},
      {"-j"},
      {"--max-output", "lots", "p"},
      {"--max-output", "5T", "p"},
      {"--raw", "p"},
      {"-x", "out", "--raw", "--scl", "p"},
      {"--json=", "p"},
      {"--quiet=yes", "p"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    ScanCommandLine c;
    std::string error;
    std::string shown;
    for (const std::string& a : arguments) shown += a + " ";
    EXPECT_FALSE(Parse(arguments, c, error)) << shown;
    EXPECT_FALSE(error.empty()) << shown;
  }
  ScanCommandLine help;
  std::string error;
  EXPECT_TRUE(Parse({"--help"}, help, error));
  EXPECT_TRUE(help.help);
}

TEST(ScanCommandLine, Sizes) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t size;
  };
  const Case cases[] = {{"0", true, 0},         {"100", true, 100},       {"4k", true, 4096},
                        {"3M", true, 3u << 20}, {"1GiB", true, 1u << 30}, {"2MB", true, 2u << 20},
                        {"12B", true, 12},      {"", false, 0},           {"K", false, 0},
                        {"1.5G", false, 0},     {"-1", false, 0}};
  for (const Case& c : cases) {
    uint64_t size = 0;
    EXPECT_EQ(ParseSize(c.text, size), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(size, c.size) << c.text;
    }
  }
}

}  // namespace
}  // namespace morvex
