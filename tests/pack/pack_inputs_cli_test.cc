// Tests of the built morvex-pack with the inputs users bring: tapes and the BASIC programs on
// them (listed back by a BASIC lister of its own), raw programs, the files morvex itself wrote,
// damaged checksums taken on request, names given and names that collide, additions to an
// archive, and the names morvex could not read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "support/test_data.h"
#include "trdos/trd_writer.h"

namespace morvex::testing {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The path of a program found on PATH, or empty.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path == nullptr ? "" : path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return "";
}

// What a BASIC lister that no one here wrote makes of `tape`, written to `directory`.
std::string ListBasic(const std::string& lister, const TemporaryDirectory& directory,
                      const std::string& name, const std::vector<uint8_t>& tape) {
  WriteBytes(directory.File(name), tape);
  const RunResult run = RunProgram(lister, {name}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  return run.standardOutput;
}

// The Hobeta file an extraction wrote: header fields and data part.
struct Extracted {
  uint8_t type = 0;
  uint16_t start = 0;
  uint16_t length = 0;
  std::vector<uint8_t> data;
};

Extracted ReadExtracted(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  Extracted file;
  EXPECT_GE(bytes.size(), 17u) << path;
  if (bytes.size() < 17) return file;
  file.type = bytes[8];
  file.start = static_cast<uint16_t>(bytes[9] | (bytes[10] << 8));
  file.length = static_cast<uint16_t>(bytes[11] | (bytes[12] << 8));
  file.data.assign(bytes.begin() + 17, bytes.end());
  return file;
}

// Packs `arguments` in `directory`, then extracts the archive ARCH into its folder "out".
RunResult PackAndExtract(const TemporaryDirectory& directory,
                         const std::vector<std::string>& arguments) {
  RunResult pack = RunProgram("morvex-pack", arguments, directory.path());
  if (pack.exitStatus != 0) return pack;
  mkdir(directory.File("out").c_str(), 0755);
  const RunResult extract = RunProgram("morvex", {"../ARCH"}, directory.File("out"));
  EXPECT_EQ(extract.exitStatus, 0) << extract.standardOutput;
  return pack;
}

// The program of a BASIC file as TR-DOS keeps it (its start field's bytes) back on a tape.
std::vector<uint8_t> ProgramTape(const Extracted& file, const std::string& name) {
  const std::vector<uint8_t> program(file.data.begin(), file.data.begin() + file.start);
  const bool autostart = file.data[file.start] == 0x80 && file.data[file.start + 1] == 0xAA;
  const uint16_t line =
      autostart
          ? static_cast<uint16_t>(file.data[file.start + 2] | (file.data[file.start + 3] << 8))
          : 32768;
  return TapeProgram(name, program, line, file.length);
}

TEST(PackInputs, TapesBecomeFilesAndTheirProgramsListAsBefore) {
  const std::string lister = FindOnPath("listbasic");
  TemporaryDirectory directory;
  const std::vector<uint8_t> program = ReadTestData("zx/basic-come3.bas");
  std::vector<uint8_t> withVariables = program;
  // A numeric variable A = 1 after the program, in the short form the ROM stores.
  withVariables.insert(withVariables.end(), {0x61, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80});
  std::vector<uint8_t> tape =
      TapeProgram("come3", withVariables, 10, static_cast<uint16_t>(program.size()));
  const std::vector<uint8_t> headerless = TapBlock(0xFF, {1, 2, 3});
  tape.insert(tape.end(), headerless.begin(), headerless.end());
  const std::vector<uint8_t> screen = SampleBytes(6912, 5);
  const std::vector<uint8_t> code = TapeBytes("screen", screen, 16384);
  tape.insert(tape.end(), code.begin(), code.end());
  WriteBytes(directory.File("games.tap"), tape);
  WriteBytes(directory.File("tmsim.tap"), ReadTestData("zx/tap-tmsim.tap"));

  const RunResult pack = PackAndExtract(directory, {"ARCH", "games.tap", "tmsim.tap"});
  ASSERT_EQ(pack.exitStatus, 0) << pack.standardError;
  EXPECT_EQ(pack.standardError,
            "morvex-pack: warning: games.tap: block 3: a block without a header before it; "
            "skipped\n");
  const Extracted basic = ReadExtracted(directory.File("out/come3.$B"));
  EXPECT_EQ(basic.type, 'B');
  EXPECT_EQ(basic.start, withVariables.size());  // program and variables
  EXPECT_EQ(basic.length, program.size());       // the program alone
  ASSERT_GE(basic.data.size(), basic.start + 4u);
  EXPECT_EQ(std::vector<uint8_t>(basic.data.begin(), basic.data.begin() + basic.start),
            withVariables);
  EXPECT_EQ(
      std::vector<uint8_t>(basic.data.begin() + basic.start, basic.data.begin() + basic.start + 4),
      (std::vector<uint8_t>{0x80, 0xAA, 10, 0}));
  const Extracted bytes = ReadExtracted(directory.File("out/screen.$C"));
  EXPECT_EQ(bytes.start, 16384);
  EXPECT_EQ(bytes.length, 6912);
  EXPECT_EQ(std::vector<uint8_t>(bytes.data.begin(), bytes.data.begin() + 6912), screen);

  if (lister.empty()) GTEST_SKIP() << "no BASIC lister (listbasic, from fuse-emulator-utils)";
  EXPECT_EQ(ListBasic(lister, directory, "back.tap", ProgramTape(basic, "come3")),
            ListBasic(lister, directory, "first.tap",
                      TapeProgram("come3", withVariables, 10, program.size())));
  const std::string tmsim =
      ListBasic(lister, directory, "tmsim.tap", ReadTestData("zx/tap-tmsim.tap"));
  EXPECT_NE(tmsim.find("  10 "), std::string::npos) << tmsim;
  EXPECT_EQ(ListBasic(lister, directory, "tmsim-back.tap",
                      ProgramTape(ReadExtracted(directory.File("out/TMSIM.$B")), "TMSIM")),
            tmsim);
}

TEST(PackInputs, RawProgramsKeepEveryLineAndGetTheirAutostart) {
  const std::string lister = FindOnPath("listbasic");
  TemporaryDirectory directory;
  const std::vector<uint8_t> program = ReadTestData("zx/basic-come3.bas");
  WriteBytes(directory.File("come3.bas"), program);
  WriteBytes(directory.File("plain.bas"), program);
  const RunResult pack = PackAndExtract(
      directory, {"ARCH", "-t", "B", "plain.bas", "-a", "1", "-n", "AUTO", "come3.bas"});
  ASSERT_EQ(pack.exitStatus, 0) << pack.standardError;
  EXPECT_EQ(pack.standardError, "");
  const struct {
    const char* name;
    std::vector<uint8_t> trailer;
  } cases[] = {{"out/plain.$B", {0, 0, 0, 0}}, {"out/AUTO.$B", {0x80, 0xAA, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Extracted file = ReadExtracted(directory.File(c.name));
    EXPECT_EQ(file.start, program.size());
    EXPECT_EQ(file.length, program.size());
    ASSERT_GE(file.data.size(), program.size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(file.data.begin(), file.data.begin() + program.size()), program);
    EXPECT_EQ(std::vector<uint8_t>(file.data.begin() + program.size(),
                                   file.data.begin() + program.size() + 4),
              c.trailer);
    if (lister.empty()) continue;
    const std::string listed = ListBasic(lister, directory, "back.tap", ProgramTape(file, "p"));
    EXPECT_EQ(listed, ListBasic(lister, directory, "first.tap",
                                TapeProgram("p", program, 32768, program.size())));
    EXPECT_NE(listed.find("  30 PRINT AT 0,0;"), std::string::npos) << listed;
  }
  if (lister.empty()) GTEST_SKIP() << "no BASIC lister (listbasic, from fuse-emulator-utils)";
}

TEST(PackInputs, TapeChecksumsAndTzxBlocks) {
  TemporaryDirectory directory;
  const std::vector<uint8_t> data = SampleBytes(300, 6);
  std::vector<uint8_t> broken = TapBlock(0x00, TapeHeader(3, "code", 300, 32768, 32768));
  const std::vector<uint8_t> brokenData = TapBlock(0xFF, data, 0x01);
  broken.insert(broken.end(), brokenData.begin(), brokenData.end());
  WriteBytes(directory.File("broken.tap"), broken);
  // A text block (0x30) and a turbo-speed block (0x11) after the standard ones.
  // The turbo block: 15 bytes of timings, its 3-byte length, then a flag and a check byte.
  std::vector<uint8_t> extra(6 + 0x0F + 5, 0);
  const uint8_t head[] = {0x30, 3, 'a', 'b', 'c', 0x11};
  std::copy(std::begin(head), std::end(head), extra.begin());
  extra[6 + 0x0F] = 2;
  WriteBytes(directory.File("game.tzx"), TzxOf(TapeBytes("code", data, 40000), extra));
  WriteBytes(directory.File("cut.tap"), std::vector<uint8_t>(broken.begin(), broken.end() - 1));

  RunResult run = RunProgram("morvex-pack", {"A", "broken.tap"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "morvex-pack: broken.tap: damaged tape: a block's check byte does not match "
            "(--ignore-checksum takes it)\n");
  run = RunProgram("morvex-pack", {"A", "cut.tap"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "morvex-pack: cut.tap: truncated tape: it ends inside a block\n");
  EXPECT_FALSE(FileExists(directory.File("A.$Z")));

  run = PackAndExtract(directory,
                       {"--ignore-checksum", "ARCH", "broken.tap", "-n", "tzx", "game.tzx"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError,
            "morvex-pack: warning: game.tzx: block 4: a .tzx block of kind 0x11, not "
            "standard-speed data; skipped\n");
  for (const char* name : {"out/code.$C", "out/tzx.$C"}) {
    SCOPED_TRACE(name);
    const Extracted file = ReadExtracted(directory.File(name));
    EXPECT_EQ(file.length, 300);
    EXPECT_EQ(std::vector<uint8_t>(file.data.begin(), file.data.begin() + 300), data);
  }
  EXPECT_EQ(ReadExtracted(directory.File("out/tzx.$C")).start, 40000);
}

TEST(PackInputs, FilesMorvexWroteGoBackAsTheyCame) {
  TemporaryDirectory directory;
  HobetaFile first;
  first.name = "myfile1";
  first.length = 300;
  first.data = SampleBytes(300, 8);
  HobetaFile second = first;
  second.data = SampleBytes(300, 9);
  // The names morvex gives two entries of one name, and a copy under a name that says nothing.
  WriteBytes(directory.File("myfile1.$C"), HobetaBytes(first));
  WriteBytes(directory.File("myfile1.$C0"), HobetaBytes(second));
  WriteBytes(directory.File("copy.bin"), HobetaBytes(second));
  const RunResult pack =
      PackAndExtract(directory, {"ARCH", "myfile1.$C", "myfile1.$C0", "-n", "other", "copy.bin"});
  ASSERT_EQ(pack.exitStatus, 0) << pack.standardError;
  // Both are named myfile1: a warning names the two, and the extraction keeps them apart.
  EXPECT_EQ(pack.standardError,
            "morvex-pack: warning: myfile1.$C and myfile1.$C0 both have the TR-DOS name "
            "\"myfile1.C\"; -n gives a file another one\n");
  EXPECT_EQ(ReadBytes(directory.File("out/myfile1.$C")), HobetaBytes(first));
  EXPECT_EQ(ReadBytes(directory.File("out/myfile1.$C0")), HobetaBytes(second));
  HobetaFile renamed = second;
  renamed.name = "other";
  EXPECT_EQ(ReadBytes(directory.File("out/other.$C")), HobetaBytes(renamed));
  EXPECT_NE(pack.standardOutput.find("Stored"), std::string::npos);

  // A real Hobeta file with a wrong checksum and bytes after its one sector, taken on request.
  WriteBytes(directory.File("inchob.$c"), ReadTestData("trdos/inchob.$c"));
  const RunResult refused = RunProgram("morvex-pack", {"B", "inchob.$c"}, directory.path());
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.standardError,
            "morvex-pack: inchob.$c: damaged Hobeta header: its checksum does not match "
            "(--ignore-checksum takes it)\n");
  const RunResult taken =
      RunProgram("morvex-pack", {"--ignore-checksum", "B", "inchob.$c"}, directory.path());
  EXPECT_EQ(taken.exitStatus, 0) << taken.standardError;
  EXPECT_EQ(taken.standardError,
            "morvex-pack: warning: inchob.$c: 15 bytes after the data part that its header "
            "states are left out\n");
  const RunResult test = RunProgram("morvex", {"-t", "B"}, directory.path());
  EXPECT_NE(test.standardOutput.find("KILLER~1 C   OK"), std::string::npos) << test.standardOutput;
}

TEST(PackInputs, RawNamesThatCollideAreNamedBoth) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("basic-come3.bas"), Bytes("one"));
  WriteBytes(directory.File("basic-corr.bas"), Bytes("two"));
  const RunResult run =
      RunProgram("morvex-pack", {"A", "basic-come3.bas", "basic-corr.bas"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError,
            "morvex-pack: warning: basic-come3.bas and basic-corr.bas both have the TR-DOS name "
            "\"basic-co.B\"; -n gives a file another one\n");
}

TEST(PackInputs, ReportShowsUnprintableNameBytesAsQuestionMarks) {
  TemporaryDirectory directory;
  TrdosFile one;
  const std::string first =
      "a\x01"
      "b     ";
  const std::string second =
      "c\x80"
      "d     ";
  std::copy(first.begin(), first.end(), one.name.begin());
  one.type = 'C';
  one.length = 10;
  one.sectors = 1;
  one.data.assign(256, 1);
  TrdosFile two = one;
  std::copy(second.begin(), second.end(), two.name.begin());
  two.type = 0x80;
  std::vector<uint8_t> image;
  std::array<uint8_t, kTrdLabelSize> label;
  label.fill(' ');
  ASSERT_EQ(BuildTrdImage({one, two}, label, image), kTrdWritten);
  WriteBytes(directory.File("odd.trd"), image);
  const RunResult run = RunProgram("morvex-pack", {"A", "odd.trd"}, directory.path());
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("\na?b       C         10"), std::string::npos)
      << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("\nc?d       ?         10"), std::string::npos)
      << run.standardOutput;
}

TEST(PackInputs, AppendKeepsTheOldEntriesAndReplacesTheSetOnlyWhenWhole) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("one"), SampleBytes(40000, 10));
  WriteBytes(directory.File("two"), SampleBytes(40000, 11));
  WriteBytes(directory.File("three"), Bytes("three"));
  ASSERT_EQ(RunProgram("morvex-pack", {"-m", "stored", "A", "one"}, directory.path()).exitStatus,
            0);
  const std::vector<uint8_t> old = ReadBytes(directory.File("A.$Z"));
  // The old single file grows into two volumes; A.$Z goes only once they are in place.
  RunResult run =
      RunProgram("morvex-pack", {"--append", "-m", "stored", "A", "two"}, directory.path());
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput.rfind("Kept the 1 entry of the archive as they were\n", 0), 0u)
      << run.standardOutput;
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"A.$Z0", "A.$Z1", "one", "three", "two"}));
  const std::vector<uint8_t> first = ReadBytes(directory.File("A.$Z0"));
  // The old entry's bytes, header and data, as they were; the archive's own name too.
  ASSERT_GE(first.size(), 17u + 22 + 40000);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 8),
            std::vector<uint8_t>(old.begin(), old.begin() + 8));
  EXPECT_EQ(std::vector<uint8_t>(first.begin() + 17, first.begin() + 17 + 22 + 40000),
            std::vector<uint8_t>(old.begin() + 17, old.begin() + 17 + 22 + 40000));
  run = RunProgram("morvex-pack", {"--append", "A", "three"}, directory.path());
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const RunResult test = RunProgram("morvex", {"-t", "A"}, directory.path());
  EXPECT_EQ(test.exitStatus, 0);
  for (const char* line : {"one      C   OK", "two      C   OK", "three    C   OK"}) {
    EXPECT_NE(test.standardOutput.find(line), std::string::npos) << test.standardOutput;
  }
  run = RunProgram("morvex-pack", {"--append", "NONE", "three"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "morvex-pack: can't open the archive NONE.$Z to append to\n");
}

TEST(PackInputs, ExistingArchiveInTheOtherCaseIsInTheWay) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("data"), Bytes("new"));
  WriteBytes(directory.File("SAMPLE.$Z0"), Bytes("old volume"));
  RunResult run = RunProgram("morvex-pack", {"SAMPLE.$z", "data"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "morvex-pack: SAMPLE.$Z0 exists; give -f to replace the archive or --append to add "
            "to it\n");
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"SAMPLE.$Z0", "data"}));
  // Replacing takes the old set away, whatever the case of its extension.
  run = RunProgram("morvex-pack", {"-f", "SAMPLE.$z", "data"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"SAMPLE.$z", "data"}));
}

TEST(PackInputs, NamesMorvexCouldNotOpenAreRefusedBeforeAnythingIsWritten) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("data"), Bytes("new"));
  const std::string folder(200, 'd');
  ASSERT_EQ(mkdir(directory.File(folder).c_str(), 0755), 0);
  const std::string tooLong = folder + "/" + std::string(57, 'n');  // 258, 261 with ".$Z"
  RunResult run = RunProgram("morvex-pack", {tooLong, "data"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "morvex-pack: the archive name " + tooLong +
                                   ".$Z is too long: morvex opens names of 259 characters at "
                                   "most\n");
  // A final name that fits whose temporary name does not.
  const std::string base(250, 'n');  // 253 with ".$Z", 258 with ".part"
  run = RunProgram("morvex-pack", {base, "data"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "morvex-pack: cannot write " + base + ".$Z: the name of its " +
                                   "temporary file " + base + ".$Z.part is too long (258 " +
                                   "characters, a file name has at most 255); nothing was " +
                                   "written\n");
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"data", folder}));
  EXPECT_TRUE(ListDirectory(directory.File(folder)).empty());
}

}  // namespace
}  // namespace morvex::testing
