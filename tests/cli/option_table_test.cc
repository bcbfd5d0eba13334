// The README's table of options across the programs, held to the programs as built: every
// option the table gives a program is in that program's help text, no other is, and a command
// line that cannot be used ends with the program's usage status.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace morvex::testing {
namespace {

const char* const kPrograms[] = {"morvex", "morvex-scan", "morvex-pack", "morvex-image",
                                 "morvex-view"};

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t begin = 1;
  for (std::size_t bar = row.find('|', begin); bar != std::string::npos;
       bar = row.find('|', begin)) {
    std::string cell = row.substr(begin, bar - begin);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    begin = bar + 1;
  }
  return cells;
}

// The option names in backticks at the start of `text`, up to the first text outside them:
// "`-x`, `--extract-to DIR`" gives -x and --extract-to; "`-v`: list" gives -v.
std::set<std::string> LeadingOptions(const std::string& text) {
  std::set<std::string> options;
  std::size_t at = 0;
  while (at < text.size() && text[at] == '`') {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    const std::string quoted = text.substr(at + 1, end - at - 1);
    if (quoted.empty() || quoted[0] != '-') break;
    options.insert(quoted.substr(0, quoted.find(' ')));
    at = end + 1;
    if (text.compare(at, 2, ", ") == 0) at += 2;
  }
  return options;
}

// Each program's options as the README's table gives them.
std::map<std::string, std::set<std::string>> TableOptions() {
  std::ifstream readme(std::string(MORVEX_SOURCE_DIR) + "/README.md");
  std::map<std::string, std::set<std::string>> options;
  std::string line;
  bool inTable = false;
  while (std::getline(readme, line)) {
    if (line.rfind("| option | morvex |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("| ---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') break;
    const std::vector<std::string> cells = Cells(line);
    EXPECT_EQ(cells.size(), 1 + std::size(kPrograms)) << line;
    const std::set<std::string> row = LeadingOptions(cells[0]);
    EXPECT_FALSE(row.empty()) << line;
    for (std::size_t column = 1; column < cells.size() && column <= std::size(kPrograms);
         ++column) {
      const std::string& cell = cells[column];
      if (cell.rfind("—", 0) == 0) continue;  // the program has none of them
      // A cell that names options has those of the row alone; any other has all of them.
      const std::set<std::string> named = LeadingOptions(cell);
      for (const std::string& option : named.empty() ? row : named) {
        EXPECT_TRUE(row.count(option) == 1) << option << " is not an option of its row: " << line;
        options[kPrograms[column - 1]].insert(option);
      }
    }
  }
  EXPECT_TRUE(inTable) << "no table of options in README.md";
  return options;
}

// The options a help text lists: the names at the start of each line that begins with '-',
// as far as they are joined by ", " ("  -x, --extract-to DIR  write ..." gives -x and
// --extract-to).
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos && at < line.size() && line[at] == '-') {
      std::size_t end = line.find_first_of(" ,", at);
      if (end == std::string::npos) end = line.size();
      options.insert(line.substr(at, end - at));
      if (line.compare(end, 2, ", ") != 0) break;
      at = end + 2;
    }
  }
  return options;
}

TEST(OptionTable, EveryProgramsHelpNamesExactlyItsOptions) {
  const std::map<std::string, std::set<std::string>> table = TableOptions();
  bool viewMissing = false;
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    if (!FileExists(ProgramPath(program))) {
      viewMissing = true;  // morvex-view is built only where libpng is found
      continue;
    }
    TemporaryDirectory directory;
    // morvex shows its usage text for a command line without a name.
    const RunResult help =
        RunProgram(program,
                   std::string(program) == "morvex" ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"--help"},
                   directory.path());
    EXPECT_EQ(help.exitStatus, std::string(program) == "morvex" ? 255 : 0);
    const auto found = table.find(program);
    const std::set<std::string> expected =
        found == table.end() ? std::set<std::string>{} : found->second;
    EXPECT_EQ(HelpOptions(help.standardOutput), expected) << help.standardOutput;
    // An option no program has: the usage status, and nothing written.
    const RunResult wrong = RunProgram(program, {"--no-such-option", "X"}, directory.path());
    EXPECT_EQ(wrong.exitStatus, std::string(program) == "morvex" ? 255 : 2);
    EXPECT_TRUE(ListDirectory(directory.path()).empty());
  }
  if (viewMissing) GTEST_SKIP() << "morvex-view is not built (no libpng): its column is unchecked";
}

}  // namespace
}  // namespace morvex::testing
