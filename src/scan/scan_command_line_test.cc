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
    SizeParse result;
    uint64_t size;
  };
  constexpr SizeParse ok = SizeParse::Read;
  constexpr SizeParse bad = SizeParse::NotASize;
  constexpr SizeParse large = SizeParse::TooLarge;
  const Case cases[] = {
      {"0", ok, 0},
      {"100", ok, 100},
      {"4k", ok, 4096},
      {"3M", ok, 3u << 20},
      {"1GiB", ok, 1u << 30},
      {"2MB", ok, 2u << 20},
      {"12B", ok, 12},
      {"", bad, 0},
      {"K", bad, 0},
      {"1.5G", bad, 0},
      {"-1", bad, 0},
      // The largest of each unit, and one more: a size that wraps would be a tiny limit.
      {"18446744073709551615", ok, UINT64_MAX},
      {"18446744073709551616", large, 0},
      {"99999999999999999999999", large, 0},
      {"17179869183G", ok, uint64_t{17179869183} << 30},
      {"17179869184G", large, 0},
      {"17592186044415M", ok, uint64_t{17592186044415} << 20},
      {"17592186044416M", large, 0},
      {"18014398509481983K", ok, uint64_t{18014398509481983} << 10},
      {"18014398509481984K", large, 0},
      {"99999999999999999999999X", bad, 0},
  };
  for (const Case& c : cases) {
    uint64_t size = 7;
    EXPECT_EQ(ParseSize(c.text, size), c.result) << c.text;
    EXPECT_EQ(size, c.result == ok ? c.size : 7) << c.text;
  }
  ScanCommandLine commandLine;
  std::string error;
  std::vector<std::string> arguments = {"morvex-scan", "--max-output", "17179869184G", "c"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  EXPECT_FALSE(
      ParseScanCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, error));
  EXPECT_EQ(error,
            "--max-output 17179869184G is too large: the most is 17179869183G "
            "(18446744073709551615 bytes)");
}

}  // namespace
}  // namespace morvex
