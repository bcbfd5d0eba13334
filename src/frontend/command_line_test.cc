// Tests of the command line: options, the one archive name, and how that name is resolved to a
// single archive or to the first of a set of volumes.
#include "frontend/command_line.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::kBanner;
using testing::RunInMemory;

TEST(ParseCommandLine, ReadsOptionsAndExactlyOneName) {
  struct Case {
    std::vector<std::string> arguments;
    int result;
    int listFlag;
    int testFlag;
    const char* name;  // nullptr: none taken
  };
  const Case cases[] = {
      {{}, -1, 0, 0, nullptr},
      {{"-t"}, -1, 0, 1, nullptr},
      {{"-x", "NAME"}, -1, 0, 0, nullptr},
      {{"-", "NAME"}, -1, 0, 0, nullptr},
      {{"NAME", "-"}, -1, 0, 0, "NAME"},
      {{"-4", "NAME"}, -1, 0, 0, nullptr},  // '4' & 0xDF is not 'T'
      {{"ONE", "TWO"}, -1, 0, 0, "ONE"},
      {{"-t", "ONE", "TWO", "-v"}, -1, 0, 1, "ONE"},  // stops at the second name
      {{"NAME"}, 0, 0, 0, "NAME"},
      {{"NAME", "-t"}, 0, 0, 1, "NAME"},
      {{"-tv", "NAME"}, 0, 0, 1, "NAME"},  // only the first letter counts
      {{"-view", "NAME"}, 0, 1, 0, "NAME"},
      {{"-v", "-t", "NAME"}, 0, 1, 1, "NAME"},
      {{"-V", "NAME", "-T", "-t"}, 0, 1, 1, "NAME"},
      {{""}, 0, 0, 0, ""},  // an empty argument is a name
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += "[" + argument + "]";
    SCOPED_TRACE(trace);
    std::vector<std::string> copies{"morvex"};
    copies.insert(copies.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies) argv.push_back(copy.data());
    argv.push_back(nullptr);
    CommandLine commandLine;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(copies.size()), argv.data(), commandLine),
              c.result);
    EXPECT_EQ(commandLine.listFlag, c.listFlag);
    EXPECT_EQ(commandLine.testFlag, c.testFlag);
    if (c.name == nullptr) {
      EXPECT_EQ(commandLine.archiveArgument, nullptr);
    } else {
      ASSERT_NE(commandLine.archiveArgument, nullptr);
      EXPECT_STREQ(commandLine.archiveArgument, c.name);
    }
  }
}

MemoryFile File(const std::string& name) { return MemoryFile{name, {0}, false}; }
MemoryFile Directory(const std::string& name) { return MemoryFile{name, {}, true}; }

TEST(ResolveArchiveName, TriesTheCandidatesInOrder) {
  struct Case {
    const char* argument;
    std::vector<MemoryFile> files;
    int result;
    const char* archiveName;  // on success the archive's name; on failure the one in the message
    ArchiveMode mode;
  };
  const ArchiveMode kNone = ArchiveMode::Unresolved;
  const Case cases[] = {
      {"NAME", {File("NAME.$Z")}, 0, "NAME.$Z", ArchiveMode::Single},
      {"NAME", {File("NAME.$Z0")}, 0, "NAME.$Z0", ArchiveMode::MultiVolume},
      {"NAME", {File("NAME.$Z"), File("NAME.$Z0")}, 0, "NAME.$Z", ArchiveMode::Single},
      {"NAME", {}, 1, "NAME.$Z", kNone},
      // Where the name as typed opens nothing, the one name that differs only in case.
      {"NAME", {File("NAME.$z"), File("NAME.$z0")}, 0, "NAME.$z", ArchiveMode::Single},
      {"NAME", {File("name.$z")}, 0, "name.$z", ArchiveMode::Single},
      {"NAME", {File("name.$z0")}, 0, "name.$z0", ArchiveMode::MultiVolume},
      {"NAME", {File("name.$z"), File("NAME.$Z")}, 0, "NAME.$Z", ArchiveMode::Single},
      {"NAME", {File("name.$z"), File("Name.$Z")}, 1, "NAME.$Z", kNone},
      {"NAME",
       {File("name.$z"), File("Name.$Z"), File("name.$z0")},
       0,
       "name.$z0",
       ArchiveMode::MultiVolume},
      {"NAME",
       {Directory("NAME.$Z"), File("name.$z"), File("NAME.$Z0")},
       0,
       "NAME.$Z0",
       ArchiveMode::MultiVolume},
      {"NAME", {Directory("name.$z"), File("NAME.$Z0")}, 0, "NAME.$Z0", ArchiveMode::MultiVolume},
      {"games.$z3", {File("GAMES.$Z0")}, 0, "GAMES.$Z0", ArchiveMode::MultiVolume},
      {"games.$z", {File("GAMES.$Z0")}, 1, "games.$z", kNone},
      {"dir/NAME", {File("dir/name.$z")}, 0, "dir/name.$z", ArchiveMode::Single},
      {"DIR/NAME", {File("dir/NAME.$Z")}, 1, "DIR/NAME.$Z", kNone},  // folders as typed
      {"NAME", {File("NAMEX.$Z"), File("NAM.$Z")}, 1, "NAME.$Z", kNone},
      {"NAME", {Directory("NAME.$Z"), File("NAME.$Z0")}, 0, "NAME.$Z0", ArchiveMode::MultiVolume},
      {"NAME", {Directory("NAME.$Z"), Directory("NAME.$Z0")}, 1, "NAME.$Z", kNone},
      {"NAME.$Z", {File("NAME.$Z")}, 0, "NAME.$Z", ArchiveMode::Single},
      {"NAME.$Z", {File("NAME.$Z0")}, 1, "NAME.$Z", kNone},  // the volume is not tried
      {"NAME.$z", {File("NAME.$z")}, 0, "NAME.$z", ArchiveMode::Single},
      {"NAME.$z3", {File("NAME.$z0")}, 0, "NAME.$z0", ArchiveMode::MultiVolume},
      {"NAME.$z3", {File("NAME.$z3")}, 1, "NAME.$z0", kNone},  // the typed digit is not used
      {"NAME.$Z0", {File("NAME.$Z")}, 1, "NAME.$Z0", kNone},
      {"NAME.$Z9", {File("NAME.$Z0")}, 0, "NAME.$Z0", ArchiveMode::MultiVolume},
      {"NAME..$Z", {File("NAME..$Z")}, 0, "NAME..$Z", ArchiveMode::Single},
      {"dir.old/NAME", {File("dir.old/NAME.$Z")}, 0, "dir.old/NAME.$Z", ArchiveMode::Single},
      {"dir.old/NAME", {}, 1, "dir.old/NAME.$Z", kNone},
      {"dir.$Z/NAME", {}, 1, "dir.$Z/NAME.$Z", kNone},
      {"dir.$Z\\NAME", {}, 1, "dir.$Z\\NAME.$Z", kNone},
      {"C:NAME.$Z", {File("C:NAME.$Z")}, 0, "C:NAME.$Z", ArchiveMode::Single},
      {"C:NAME", {}, 1, "C:NAME.$Z", kNone},
      {"NAME.txt", {File("NAME.txt")}, 1, "NAME.txt.$Z", kNone},
      {"NAME.txt", {File("NAME.txt.$Z0")}, 0, "NAME.txt.$Z0", ArchiveMode::MultiVolume},
      {"NAME.$Z12", {}, 1, "NAME.$Z12.$Z", kNone},
      {"NAME.$Z9x", {}, 1, "NAME.$Z9x.$Z", kNone},
      {"NAME.$Zx", {}, 1, "NAME.$Zx.$Z", kNone},
      {"NAME.$", {}, 1, "NAME.$.$Z", kNone},
      {"NAME.Z", {}, 1, "NAME.Z.$Z", kNone},
      {"NAME.#Z", {}, 1, "NAME.#Z.$Z", kNone},
      {"NAME$Z", {}, 1, "NAME$Z.$Z", kNone},
      {"A.$Z.txt", {}, 1, "A.$Z.txt.$Z", kNone},
      {"", {}, 1, ".$Z", kNone},
      {"", {File(".$Z0")}, 0, ".$Z0", ArchiveMode::MultiVolume},
      {".$Z", {File(".$Z")}, 0, ".$Z", ArchiveMode::Single},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("argument [") + c.argument + "]");
    std::vector<MemoryFile> files = c.files;
    MemoryHost host;
    host.memoryFiles = &files;
    ArchiveStream stream;
    const char* errorArgument = nullptr;
    EXPECT_EQ(ResolveArchiveName(host, c.argument, stream, errorArgument), c.result);
    EXPECT_STREQ(stream.archiveName, c.archiveName);
    if (c.result != 0) {
      ASSERT_NE(errorArgument, nullptr);
      EXPECT_STREQ(errorArgument, c.archiveName);
    }
    EXPECT_EQ(stream.mode, c.mode);
    EXPECT_FALSE(IsOpen(stream.volumeFile));
  }
}

TEST(ResolveArchiveName, NamesThatFitTheBufferAndNamesThatDoNot) {
  struct Case {
    const char* what;
    std::string argument;
    std::string candidate;  // a file of this name exists; empty: the name is refused
  };
  const std::string stem255(255, 'n');
  const std::string stem256(256, 'n');
  const Case cases[] = {
      {"255 characters, no extension", stem255, stem255 + ".$Z0"},
      {"256 characters, no extension", stem256, ""},
      {"259 characters ending in .$Z", std::string(256, 'n') + ".$Z",
       std::string(256, 'n') + ".$Z"},
      {"260 characters ending in .$Z", std::string(257, 'n') + ".$Z", ""},
      {"259 characters ending in .$Z7", std::string(255, 'n') + ".$Z7",
       std::string(255, 'n') + ".$Z0"},
      {"260 characters ending in .$Z7", std::string(256, 'n') + ".$Z7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files;
    if (!c.candidate.empty()) files.push_back(File(c.candidate));
    MemoryHost host;
    host.memoryFiles = &files;
    ArchiveStream stream;
    const char* errorArgument = nullptr;
    const int result = ResolveArchiveName(host, c.argument.c_str(), stream, errorArgument);
    if (c.candidate.empty()) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(errorArgument, c.argument.c_str());  // the name as typed
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(stream.archiveName, c.candidate);
    }
  }
}

TEST(RunMorvex, UnusableCommandLinesPrintTheUsageText) {
  const std::string usage =
      "\nUsage:  morvex [options] filename[.$z]\n\n Valid options are:\n"
      "-v       View archive contents\n-t       Test archive integrity\n";
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"-t"}, {"-x", "NAME"}, {"ONE", "TWO"}}) {
    const testing::MemoryRun run = RunInMemory(arguments, {});
    EXPECT_EQ(run.exitStatus, -1);
    EXPECT_EQ(run.console, kBanner + usage);
  }
}

TEST(RunMorvex, ArchiveThatDoesNotOpenIsError1NamingTheLastCandidate) {
  testing::MemoryRun run = RunInMemory({"NAME"}, {});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, std::string(kBanner) + "\nError: can't open archive NAME.$Z\n");

  const std::string tooLong(300, 'x');
  run = RunInMemory({"-t", tooLong}, {});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, kBanner + ("\nError: can't open archive " + tooLong + "\n"));
}

}  // namespace
}  // namespace morvex
