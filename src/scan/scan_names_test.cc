// Tests of the small rules of morvex-scan: patterns as fnmatch reads them, names in natural
// order, and the names morvex gives files and folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/archive_check.h"
#include "scan/glob_match.h"
#include "scan/natural_order.h"

namespace morvex {
namespace {

TEST(GlobMatch, ReadsPatternsAsFnmatchDoes) {
  struct Case {
    const char* glob;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*", "ROBOT.$C", true},
      {"*.$C", "ROBOT.$C", true},
      {"*.$C", "ROBOT.$B", false},
      {"*.$c", "ROBOT.$C", false},  // case counts
      {"R?BOT.$C", "ROBOT.$C", true},
      {"R?BOT.$C", "RBOT.$C", false},
      {"*.$[BC]", "GAME.$B", true},
      {"*.$[!BC]", "GAME.$B", false},
      {"*.$[^BC]", "GAME.$D", true},
      {"[a-c]*", "beta.$C", true},
      {"[a-c]*", "delta.$C", false},
      {"[]]x", "]x", true},
      {"[", "[", true},  // an unclosed set is a plain character
      {"\\*.$C", "*.$C", true},
      {"\\*.$C", "A.$C", false},
      {"*A*B*", "xxAyyBzz", true},
      {"*A*B", "xxAyyBzzB", true},
      {"*A*B", "xxAyyBzz", false},
      {"", "", true},
      {"", "A", false},
      {"**", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobMatches(c.glob, c.name), c.matches) << c.glob << " on " << c.name;
  }
}

TEST(NaturalOrder, NumbersCountByValue) {
  std::vector<std::string> names = {"disk10.trd", "disk2.trd", "disk1.trd", "Disk3.trd",
                                    "disk02.trd", "disk.trd",  "a",         "disk1a.trd"};
  std::sort(names.begin(), names.end(), NaturalLess);
  const std::vector<std::string> expected = {"Disk3.trd",  "a",         "disk.trd",   "disk1.trd",
                                             "disk1a.trd", "disk2.trd", "disk02.trd", "disk10.trd"};
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(NaturalLess("x", "x"));
}

TEST(ScanNames, EntryFileNamesAreMorvexs) {
  struct Case {
    const char* display;
    const char* expected;
  };
  const Case cases[] = {
      {"PROG     B", "PROG.$B"},   {"MY GAME  C", "MY_GAME.$C"}, {"         C", "_.$C"},
      {"   ABC   C", "___ABC.$C"}, {"A.B      C", "A_B.$C"},     {"NAME     ?", "NAME.$_"},
      {"lower    c", "lower.$c"},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryFileName(c.display), c.expected) << c.display;
  const uint8_t raw[8] = {'G', 'O', 0x01, 'F', 0x80, ' ', ' ', ' '};
  EXPECT_EQ(CleanTrdosName(raw), "GO_F_");
}

TEST(ScanNames, FatalMessagesAreMorvexs) {
  EXPECT_EQ(FatalText(kMissingVolume, "A.$Z3"), "probably missing volume A.$Z3");
  EXPECT_EQ(FatalText(kUnexpectedEnd, "ignored"), "unexpected archive end");
  EXPECT_EQ(FatalText(kNotAnArchive, "A.$Z"), "A.$Z isn't a Kelpa archive!");
  EXPECT_EQ(FatalText(kInsufficientMemory, nullptr), "insufficient memory");
}

}  // namespace
}  // namespace morvex

#include "scan/scan_report.h"

namespace morvex {
namespace {

TEST(ScanReport, JsonStringsEscapeWhatJsonRequires) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("tab\tnul") + '\0', "\"tab\\u0009nul\\u0000\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},             // UTF-8 stays
      {"bad\xe9", "\"bad\\u00e9\""},                  // a Latin-1 byte does not
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},             // an overlong form is not UTF-8
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},  // nor a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.expected);
}

}  // namespace
}  // namespace morvex

#include "scan/progress_bar.h"

namespace morvex {
namespace {

TEST(ProgressBar, ShowsWhatIsDoneTheRateAndTheTimeLeft) {
  ProgressBar bar;
  bar.totalArchives = 2000;
  bar.totalBytes = 10000000;
  bar.columns = 100;
  EXPECT_EQ(ProgressText(bar, 500, 2500000, 2.0),
            "[##########..............................] 500/2000 archives, 2.5/10.0 MB, 1.2 MB/s, "
            "0:06 left");
  EXPECT_EQ(ProgressText(bar, 0, 0, 0.0).find("0/2000 archives, 0.0/10.0 MB"), 43u);
  bar.columns = 30;  // too narrow for a bar: the figures alone, cut to fit
  EXPECT_LE(ProgressText(bar, 500, 2500000, 2.0).size(), 29u);
}

}  // namespace
}  // namespace morvex
