// Faults from the host, injected one at a time: every allocation, read and write failing in turn,
// volumes that go away or shrink after the name was resolved, an unreadable volume, a read-only
// directory, a full disk, names taken by links and directories. Each run must end with its own
// report, give back every heap block and leave no partial file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "frontend/command_line.h"
#include "frontend/entry_loop.h"
#include "frontend/run.h"
#include "frontend/run_state.h"
#include "platform/memory_host.h"
#include "platform/posix_host.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/run_binary.h"
#include "support/test_data.h"

namespace morvex::testing {
namespace {

constexpr char kArchiveLine[] = "\nKelpa archive: ARCHIVE \n\n";

// The file that extracting `entry` must give: its Hobeta header, then its content zero-filled
// to the end of its sectors.
std::vector<uint8_t> ExtractedFile(const Entry& entry, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> header = EntryHeaderBytes(entry.header);
  std::vector<uint8_t> file(header.begin(), header.begin() + 13);
  file.push_back(0);
  file.push_back(entry.header.sectors);
  file.resize(kHobetaHeaderSize);
  StoreHobetaChecksum(file.data());
  std::vector<uint8_t> data = content;
  data.resize(entry.header.sectors * kSectorSize, 0);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Files a run created that are still there (a removed memory file leaves a slot that no name
// matches).
std::vector<const MemoryFile*> CreatedFiles(const MemoryRun& run, std::size_t before) {
  std::vector<const MemoryFile*> created;
  for (std::size_t i = before; i < run.files.size(); ++i) {
    if (!run.files[i].name.empty() && run.files[i].name[0] != '\0') {
      created.push_back(&run.files[i]);
    }
  }
  return created;
}

// One imploded entry for each table set, and a stored one, from real data.
struct Sample {
  std::string name;
  std::vector<uint8_t> content;
  Entry entry;
};

std::vector<Sample> Samples() {
  const std::vector<uint8_t> text = ReadTestData("zx/text-sped52.txt");
  const std::vector<uint8_t> code = ReadTestData("zx/code-memoedit4.bin");
  std::vector<Sample> samples;
  samples.push_back({"LONG", text, ImplodedEntry("LONG", 'T', 1, text)});
  const std::vector<uint8_t> shortText(text.begin(), text.begin() + 1000);
  samples.push_back({"SHORT", shortText, ImplodedEntry("SHORT", 'T', 1, shortText)});
  samples.push_back({"CODE", code, ImplodedEntry("CODE", 'C', 0, code)});
  const std::vector<uint8_t> plain(code.begin(), code.begin() + 300);
  samples.push_back({"PLAIN", plain, StoredEntry("PLAIN", 'C', plain)});
  return samples;
}

std::vector<Entry> EntriesOf(const std::vector<Sample>& samples) {
  std::vector<Entry> entries;
  for (const Sample& sample : samples) entries.push_back(sample.entry);
  return entries;
}

// The name column of an entry line: eight characters, a blank and the type.
std::string Display(const Entry& entry) {
  std::string name = entry.header.name;
  name.resize(8, ' ');
  return name + " " + static_cast<char>(entry.header.type);
}

TEST(FaultInjection, EveryAllocationRefusedInTurn) {
  const std::vector<Sample> samples = Samples();
  const std::vector<MemoryFile> archive =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes(EntriesOf(samples))));
  for (const bool extract : {false, true}) {
    SCOPED_TRACE(extract ? "extract" : "test");
    const std::vector<std::string> arguments =
        extract ? std::vector<std::string>{"GAME"} : std::vector<std::string>{"-t", "GAME"};
    // How many entries came out good with each budget: it never falls as the budget grows, and
    // each imploded entry fails for as many budgets as it has table blocks (at least two).
    std::size_t goodBefore = 0;
    std::vector<int> refusals(samples.size(), 0);
    bool allGood = false;
    for (long granted = 0; !allGood; ++granted) {
      ASSERT_LT(granted, 1000) << "the run never came out whole";
      SCOPED_TRACE(::testing::Message() << granted << " allocations granted");
      MemoryRunOptions options;
      options.allocationsUntilRefusal = granted;
      const MemoryRun run = RunInMemory(arguments, archive, options);
      EXPECT_EQ(run.liveBlocks, 0);
      if (granted < 2) {  // the input buffer, then the output buffer
        EXPECT_EQ(run.exitStatus, 7);
        EXPECT_EQ(run.console, std::string(kBanner) + "\nError: insufficient memory\n");
        EXPECT_TRUE(CreatedFiles(run, archive.size()).empty());
        continue;
      }
      EXPECT_EQ(run.exitStatus, 0);
      std::string expected = std::string(kBanner) + kArchiveLine;
      std::size_t good = 0;
      bool refused = false;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const Entry& entry = samples[i].entry;
        const bool imploded = entry.header.method == 3;
        // Once the heap has refused, it refuses every table after.
        const bool noMemory =
            imploded && (refused || run.console.find(Display(entry) + "  error: no memory") !=
                                        std::string::npos);
        refused = refused || noMemory;
        const std::string start =
            extract ? std::string(imploded ? " Exploding: " : "Extracting: ") + Display(entry)
                    : "Testing: " + Display(entry);
        const std::string fileName = samples[i].name + ".$" + static_cast<char>(entry.header.type);
        if (noMemory) {
          expected += start + "  error: no memory to process\n";
          refusals[i] += 1;
          EXPECT_EQ(FindFile(run.files, fileName), nullptr);
        } else {
          ++good;
          expected += start + (extract ? "  ->  " + fileName + "\n" : "   OK\n");
          if (extract) {
            const MemoryFile* file = FindFile(run.files, fileName);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->bytes, ExtractedFile(entry, samples[i].content));
          }
        }
      }
      EXPECT_EQ(run.console, expected);
      EXPECT_GE(good, goodBefore);
      goodBefore = good;
      allGood = good == samples.size();
    }
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      SCOPED_TRACE(samples[i].name);
      EXPECT_GE(refusals[i], 2);
    }
    EXPECT_EQ(refusals.back(), 0);  // a stored entry needs no table
  }
}

TEST(FaultInjection, ProgramShortOfMemoryEndsWithError7OrItsReportNeverACrash) {
#ifndef MORVEX_MALLOC_REFUSAL
  GTEST_SKIP() << "no preloadable malloc beside the sanitizers' allocator";
#else
  // The built program with a malloc that grants a number of requests and refuses all after
  // them: whatever runs out first (stdio's buffer, an entry buffer, a decoder table), the run
  // ends with error 7 or with its report, on standard output alone, and never with a crash.
  const Entry stored = StoredEntry("PLAIN", 'C', SampleBytes(300, 15));
  const Entry packed = ImplodedEntry("PACKED", 'C', 0, SampleBytes(2000, 16));
  TemporaryDirectory directory;
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({stored, packed})));
  const std::string noMemory = std::string(kBanner) + "\nError: insufficient memory\n";
  const std::string first = std::string(kBanner) + kArchiveLine + "Testing: PLAIN    C   OK\n";
  const std::string noTables = first + "Testing: PACKED   C  error: no memory to process\n";
  const std::string good = first + "Testing: PACKED   C   OK\n";
  bool sawError7 = false;
  bool sawGood = false;
  for (int granted = 0; granted <= 100 && !sawGood; ++granted) {
    SCOPED_TRACE(::testing::Message() << granted << " allocations granted");
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + MORVEX_MALLOC_REFUSAL,
                           "MORVEX_MALLOC_GRANTED=" + std::to_string(granted)};
    const RunResult result = RunProgram("morvex", {"-t", "GAME"}, directory.path(), options);
    EXPECT_EQ(result.standardError, "");
    if (result.exitStatus == 7) {
      EXPECT_EQ(result.standardOutput, noMemory);
      sawError7 = true;
      continue;
    }
    EXPECT_EQ(result.exitStatus, 0);
    if (result.standardOutput != noTables) {
      EXPECT_EQ(result.standardOutput, good);
    }
    sawGood = result.standardOutput == good;
  }
  EXPECT_TRUE(sawError7);
  EXPECT_TRUE(sawGood);
#endif
}

TEST(FaultInjection, EveryReadFailingInTurn) {
  // A failed or short read is never taken for data: whether it cuts the volume header or the
  // stream, the run ends with "unexpected archive end" (error 3), after the entries that were
  // read whole have been reported as usual.
  const Entry first = StoredEntry("FIRST", 'C', SampleBytes(200, 1));
  const Entry second = ImplodedEntry("SECOND", 'C', 0, SampleBytes(300, 2));
  const std::vector<uint8_t> stream = StreamBytes({first, second});
  const std::vector<MemoryFile> archive = ToMemoryFiles(SingleArchive("GAME", stream));
  const long firstEnd = static_cast<long>(kHobetaHeaderSize + 22 + first.data.size());
  const long total = static_cast<long>(kHobetaHeaderSize + stream.size());
  for (long granted = 0; granted <= total + 1; ++granted) {
    SCOPED_TRACE(::testing::Message() << granted << " bytes readable");
    MemoryRunOptions options;
    options.readBytesUntilFailure = granted;
    const MemoryRun run = RunInMemory({"-t", "GAME"}, archive, options);
    EXPECT_EQ(run.liveBlocks, 0);
    std::string expected = kBanner;
    if (granted < firstEnd) {
      expected += "\nError: unexpected archive end\n";
      EXPECT_EQ(run.exitStatus, 3);
    } else if (granted < total) {
      expected += std::string(kArchiveLine) + "Testing: FIRST    C   OK\n" +
                  "\nError: unexpected archive end\n";
      EXPECT_EQ(run.exitStatus, 3);
    } else {
      expected +=
          std::string(kArchiveLine) + "Testing: FIRST    C   OK\n" + "Testing: SECOND   C   OK\n";
      EXPECT_EQ(run.exitStatus, 0);
    }
    EXPECT_EQ(run.console, expected);
  }
}

TEST(FaultInjection, UnreadableVolumeIsReportedAndNothingIsWritten) {
  // A volume that opens but yields no byte (what a read error looks like from here).
  const Entry entry = StoredEntry("DEMO", 'C', SampleBytes(100, 3));
  const std::vector<MemoryFile> archive =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({entry})));
  for (const char* option : {"-v", "-t", ""}) {
    SCOPED_TRACE(option);
    MemoryRunOptions options;
    options.readBytesUntilFailure = 0;
    std::vector<std::string> arguments{"GAME"};
    if (*option != '\0') arguments.insert(arguments.begin(), option);
    const MemoryRun run = RunInMemory(arguments, archive, options);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.console, std::string(kBanner) + "\nError: unexpected archive end\n");
    EXPECT_EQ(run.files.size(), archive.size());
    EXPECT_EQ(run.liveBlocks, 0);
  }
}

// A run whose volumes change between the resolution of the name and the entry loop, as when
// another program removes or truncates them meanwhile.
struct ChangedRun {
  int exitStatus = 0;
  std::string console;
  long liveBlocks = 0;
};

ChangedRun RunWithChange(std::vector<MemoryFile> files, const char* argument, int testFlag,
                         const std::function<void(std::vector<MemoryFile>&)>& change) {
  ChangedRun outcome;
  MemoryHost host;
  host.memoryFiles = &files;
  host.console = &outcome.console;
  auto run = std::make_unique<RunState>(host);
  run->testFlag = testFlag;
  const char* errorArgument = nullptr;
  EXPECT_EQ(ResolveArchiveName(host, argument, run->stream, errorArgument), 0);
  change(files);
  run->inputBuffer = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
  run->outputBuffer = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
  std::memset(run->inputBuffer, 0, kEntryBufferSize);
  std::memset(run->outputBuffer, 0, kEntryBufferSize);
  outcome.exitStatus = RunEntryLoop(*run);
  outcome.liveBlocks = host.liveBlocks;
  EXPECT_EQ(host.openFiles, 0) << "the run left files open";
  return outcome;
}

TEST(FaultInjection, VolumesThatGoAwayOrShrinkAfterTheNameWasResolved) {
  const Entry entry = StoredEntry("DEMO", 'C', SampleBytes(1000, 4));
  const std::vector<MemoryFile> single = ToMemoryFiles(SingleArchive("GAME", StreamBytes({entry})));
  // Two volumes: a full first one, and an entry that runs on into the second.
  const Entry big = StoredEntry("BIG", 'C', SampleBytes(65000, 5));
  const Entry across = StoredEntry("ACROSS", 'C', SampleBytes(1000, 6));
  const std::vector<MemoryFile> set = ToMemoryFiles(VolumeSet("GAME", StreamBytes({big, across})));
  ASSERT_EQ(set.size(), 2u);

  using Change = std::function<void(std::vector<MemoryFile>&)>;
  auto removed = [](const std::string& name) -> Change {
    return [name](std::vector<MemoryFile>& files) {
      for (MemoryFile& file : files) {
        if (file.name == name) file.name = std::string(1, '\0');
      }
    };
  };
  auto cutTo = [](const std::string& name, std::size_t size) -> Change {
    return [name, size](std::vector<MemoryFile>& files) {
      for (MemoryFile& file : files) {
        if (file.name == name) file.bytes.resize(size);
      }
    };
  };
  auto madeDirectory = [](const std::string& name) -> Change {
    return [name](std::vector<MemoryFile>& files) {
      for (MemoryFile& file : files) {
        if (file.name == name) file = MemoryFile{name, {}, true};
      }
    };
  };
  const std::size_t singleSize = single[0].bytes.size();
  const std::string demoGood = std::string(kArchiveLine) + "Testing: DEMO     C   OK\n";
  const std::string bigGood = std::string(kArchiveLine) + "Testing: BIG      C   OK\n";
  struct Case {
    const char* what;
    const std::vector<MemoryFile>* files;
    Change change;
    int exitStatus;
    std::string console;
  };
  const Case cases[] = {
      {"the single archive is removed", &single, removed("GAME.$Z"), 1,
       "\nError: can't open archive GAME.$Z\n"},
      {"the single archive becomes a directory", &single, madeDirectory("GAME.$Z"), 1,
       "\nError: can't open archive GAME.$Z\n"},
      {"the single archive loses its last sector", &single, cutTo("GAME.$Z", singleSize - 256), 2,
       "\nError: invalid Hobeta file GAME.$Z\n"},
      {"the single archive is cut inside a sector", &single, cutTo("GAME.$Z", singleSize - 10), 2,
       "\nError: invalid Hobeta file GAME.$Z\n"},
      {"the single archive is emptied", &single, cutTo("GAME.$Z", 0), 2,
       "\nError: invalid Hobeta file GAME.$Z\n"},
      {"the first volume is removed", &set, removed("GAME.$Z0"), 1,
       "\nError: can't open archive GAME.$Z0\n"},
      {"the second volume is removed", &set, removed("GAME.$Z1"), 4,
       bigGood + "\nError: probably missing volume GAME.$Z1\n"},
      {"the second volume becomes a directory", &set, madeDirectory("GAME.$Z1"), 4,
       bigGood + "\nError: probably missing volume GAME.$Z1\n"},
      {"the second volume shrinks", &set, cutTo("GAME.$Z1", set[1].bytes.size() - 256), 2,
       bigGood + "\nError: invalid Hobeta file GAME.$Z1\n"},
      {"nothing changes", &single, [](std::vector<MemoryFile>&) {}, 0, demoGood},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChangedRun run = RunWithChange(*c.files, "GAME", 1, c.change);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.liveBlocks, 0);
  }
}

TEST(FaultInjection, EveryWriteFailingInTurnLeavesOnlyWholeFiles) {
  // Writes fail after any number of bytes, as on a disk that fills up: the files finished
  // before stay whole, the one being written is removed, and the run ends with error 8.
  const std::vector<Entry> entries = {StoredEntry("ONE", 'C', SampleBytes(300, 7)),
                                      StoredEntry("EMPTY", 'C', {}),
                                      ImplodedEntry("TWO", 'C', 0, SampleBytes(600, 8))};
  std::vector<std::vector<uint8_t>> files;
  std::vector<std::string> names = {"ONE.$C", "EMPTY.$C", "TWO.$C"};
  files.push_back(ExtractedFile(entries[0], entries[0].data));
  files.push_back(ExtractedFile(entries[1], {}));
  files.push_back(ExtractedFile(entries[2], SampleBytes(600, 8)));
  const std::vector<MemoryFile> archive =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes(entries)));
  const std::string lines[] = {"Extracting: ONE      C  ->  ONE.$C",
                               "Extracting: EMPTY    C  ->  EMPTY.$C",
                               " Exploding: TWO      C  ->  TWO.$C"};
  long total = 0;
  for (const auto& file : files) total += static_cast<long>(file.size());
  for (long granted = 0; granted <= total; ++granted) {
    SCOPED_TRACE(::testing::Message() << granted << " bytes writable");
    MemoryRunOptions options;
    options.writeBytesUntilFailure = granted;
    const MemoryRun run = RunInMemory({"GAME"}, archive, options);
    EXPECT_EQ(run.liveBlocks, 0);
    // The file that the budget runs out in (or 3: none).
    std::size_t failing = 0;
    long before = 0;
    while (failing < files.size() && before + static_cast<long>(files[failing].size()) <= granted) {
      before += static_cast<long>(files[failing].size());
      ++failing;
    }
    std::string expected = std::string(kBanner) + kArchiveLine;
    for (std::size_t i = 0; i < failing; ++i) expected += lines[i] + "\n";
    const std::vector<const MemoryFile*> created = CreatedFiles(run, archive.size());
    ASSERT_EQ(created.size(), failing);
    for (std::size_t i = 0; i < failing; ++i) {
      EXPECT_EQ(created[i]->name, names[i]);
      EXPECT_EQ(created[i]->bytes, files[i]);
    }
    if (failing < files.size()) {
      expected += lines[failing] + "\nError: can't create " + names[failing] + " (disk is fool?)\n";
      EXPECT_EQ(run.exitStatus, 8);
    } else {
      EXPECT_EQ(run.exitStatus, 0);
    }
    EXPECT_EQ(run.console, expected);
  }
}

TEST(FaultInjection, FileSizeLimitOfTheRealDiskLeavesOnlyWholeFiles) {
  const Entry small = StoredEntry("SMALL", 'C', SampleBytes(100, 9));    // a 273-byte file
  const Entry large = StoredEntry("LARGE", 'C', SampleBytes(2000, 10));  // 2065 bytes
  const std::string start = std::string(kBanner) + kArchiveLine;
  struct Case {
    long limit;
    std::vector<std::string> left;
    std::string console;
    int exitStatus;
  };
  const Case cases[] = {
      {0,
       {"GAME.$Z"},
       start +
           "Extracting: SMALL    C  ->  SMALL.$C\nError: can't create SMALL.$C (disk is fool?)\n",
       8},
      {17,
       {"GAME.$Z"},
       start +
           "Extracting: SMALL    C  ->  SMALL.$C\nError: can't create SMALL.$C (disk is fool?)\n",
       8},
      {272,
       {"GAME.$Z"},
       start +
           "Extracting: SMALL    C  ->  SMALL.$C\nError: can't create SMALL.$C (disk is fool?)\n",
       8},
      {273,
       {"GAME.$Z", "SMALL.$C"},
       start + "Extracting: SMALL    C  ->  SMALL.$C\nExtracting: LARGE    C  ->  LARGE.$C\n"
               "Error: can't create LARGE.$C (disk is fool?)\n",
       8},
      {2065,
       {"GAME.$Z", "LARGE.$C", "SMALL.$C"},
       start + "Extracting: SMALL    C  ->  SMALL.$C\nExtracting: LARGE    C  ->  LARGE.$C\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit);
    TemporaryDirectory directory;
    // The archive itself must fit under the limit only for reading, so it is written first.
    WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({small, large})));
    RunOptions options;
    options.fileSizeLimit = c.limit;
    const RunResult result = RunProgram("morvex", {"GAME"}, directory.path(), options);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.standardOutput, c.console);
    EXPECT_EQ(ListDirectory(directory.path()), c.left);
    for (const std::string& name : c.left) {
      const std::size_t size = ReadBytes(directory.File(name)).size();
      if (name == "SMALL.$C") {
        EXPECT_EQ(size, 273u);
      } else if (name == "LARGE.$C") {
        EXPECT_EQ(size, 2065u);
      }
    }
  }
}

// Runs morvex in `directory` on the real file system, inside a child process that, when this
// one is root, becomes the unprivileged user "nobody" first, so that file permissions hold; and,
// with `fileSizeLimit` set, under that RLIMIT_FSIZE with the signal it raises at its default
// action (ending the process), as a shell's "ulimit -f" leaves it.
struct ChildRun {
  int exitStatus = -1;  // -1: ended by a signal
  std::string console;
};

ChildRun RunInChild(const std::string& directory, std::vector<std::string> arguments,
                    long fileSizeLimit = -1) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(120);
    if (chdir(directory.c_str()) != 0) _exit(121);
    if (fileSizeLimit >= 0) {
      const struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit),
                                   static_cast<rlim_t>(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
      signal(SIGXFSZ, SIG_DFL);
    }
    if (dup2(pipeFds[1], STDOUT_FILENO) < 0) _exit(124);
    PosixHost host;
    arguments.insert(arguments.begin(), "morvex");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = RunMorvex(host, static_cast<int>(arguments.size()), argv.data());
    _exit(std::fflush(stdout) == 0 ? status & 0xFF : 122);
  }
  close(pipeFds[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    run.console.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(FaultInjection, FileSizeLimitWithItsSignalAtDefaultLeavesNoPartialFile) {
  // Under "ulimit -f" a write past the limit raises SIGXFSZ, which by default ends the process
  // in the middle of the file; the run must instead see the failed write, remove the file and
  // report error 8.
  TemporaryDirectory directory;
  const Entry small = StoredEntry("SMALL", 'C', SampleBytes(100, 13));   // 273 bytes
  const Entry large = StoredEntry("LARGE", 'C', SampleBytes(6000, 14));  // 6161 bytes
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({small, large})));
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  const ChildRun run = RunInChild(directory.path(), {"GAME"}, 4096);
  EXPECT_EQ(run.exitStatus, 8);
  EXPECT_EQ(run.console, std::string(kBanner) + kArchiveLine +
                             "Extracting: SMALL    C  ->  SMALL.$C\n"
                             "Extracting: LARGE    C  ->  LARGE.$C\n"
                             "Error: can't create LARGE.$C (disk is fool?)\n");
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"GAME.$Z", "SMALL.$C"}));
  EXPECT_EQ(ReadBytes(directory.File("SMALL.$C")), ExtractedFile(small, small.data));
}

TEST(FaultInjection, VolumeWithoutReadPermissionCannotBeOpened) {
  TemporaryDirectory directory;
  WriteVolumes(directory.path(),
               SingleArchive("GAME", StreamBytes({StoredEntry("DEMO", 'C', {1, 2, 3})})));
  ASSERT_EQ(chmod(directory.File("GAME.$Z").c_str(), 0), 0);
  ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
  for (const char* option : {"-v", "-t"}) {
    SCOPED_TRACE(option);
    const ChildRun run = RunInChild(directory.path(), {option, "GAME"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.console, std::string(kBanner) + "\nError: can't open archive GAME.$Z\n");
  }
}

TEST(FaultInjection, ReadOnlyDirectoryEndsExtractionWithError8) {
  TemporaryDirectory directory;
  const Entry entry = StoredEntry("DEMO", 'C', SampleBytes(100, 11));
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({entry})));
  ASSERT_EQ(chmod(directory.File("GAME.$Z").c_str(), 0644), 0);
  ASSERT_EQ(chmod(directory.path().c_str(), 0555), 0);
  const ChildRun tested = RunInChild(directory.path(), {"-t", "GAME"});
  EXPECT_EQ(tested.exitStatus, 0);
  EXPECT_EQ(tested.console, std::string(kBanner) + kArchiveLine + "Testing: DEMO     C   OK\n");
  const ChildRun extracted = RunInChild(directory.path(), {"GAME"});
  EXPECT_EQ(extracted.exitStatus, 8);
  EXPECT_EQ(extracted.console, std::string(kBanner) + kArchiveLine +
                                   "Extracting: DEMO     C  ->  DEMO.$C\n"
                                   "Error: can't create DEMO.$C (disk is fool?)\n");
  EXPECT_EQ(ListDirectory(directory.path()), std::vector<std::string>{"GAME.$Z"});
}

TEST(FaultInjection, NamesTakenByLinksAndDirectories) {
  // A link counts as taken whatever it points to, and is never followed; a directory does not
  // count, so the create meets it and fails.
  TemporaryDirectory directory;
  TemporaryDirectory elsewhere;
  const Entry entry = StoredEntry("DEMO", 'C', SampleBytes(50, 12));
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({entry, entry})));
  ASSERT_EQ(symlink(elsewhere.path().c_str(), directory.File("DEMO.$C").c_str()), 0);
  ASSERT_EQ(mkdir(directory.File("DEMO.$C1").c_str(), 0755), 0);
  const RunResult result = RunProgram("morvex", {"GAME"}, directory.path());
  EXPECT_EQ(result.exitStatus, 8);
  EXPECT_EQ(result.standardOutput, std::string(kBanner) + kArchiveLine +
                                       "Extracting: DEMO     C  ->  DEMO.$C0\n"
                                       "Extracting: DEMO     C  ->  DEMO.$C1\n"
                                       "Error: can't create DEMO.$C1 (disk is fool?)\n");
  EXPECT_EQ(ReadBytes(directory.File("DEMO.$C0")), ExtractedFile(entry, entry.data));
  EXPECT_EQ(ListDirectory(elsewhere.path()), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(directory.File("DEMO.$C1")), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvex::testing
