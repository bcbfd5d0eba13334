// Tests of the built morvex-scan program over a collection made with the project's own tools:
// archives packed by morvex-pack, put on .trd and .scl images as their volume files by
// morvex-image --as-is, a set that runs over two images, damaged archives and images, a .zip
// file; its results held line for line to morvex's on the same volumes as Hobeta files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/test_data.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"

#if MORVEX_HAVE_LIBARCHIVE
#include "support/container_builder.h"
// Set only when the build found libzip (an undefined MORVEX_HAVE_LIBZIP counts as 0), so the tests
// also compile without it. WriteZip, the .zip part of SetUp and ZipBuilt all hang on this one
// macro and must stay in step.
#define MORVEX_TEST_ZIP 1
#endif

namespace morvex::testing {
namespace {

// An ASSERT in a void helper leaves only the helper, so the caller runs on after a failed tool. In
// SetUp the failure is still fatal to the test: GoogleTest then skips the test body.
void RunTool(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& directory) {
  const RunResult result = RunProgram(program, arguments, directory);
  ASSERT_EQ(result.exitStatus, 0) << program << ": " << result.standardOutput
                                  << result.standardError;
}

// mkdir makes one level and fails on a folder that is already there, so parents must be made first
// and no path may be made twice.
void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path; }

void CopyFile(const std::string& from, const std::string& to) { WriteBytes(to, ReadBytes(from)); }

#ifdef MORVEX_TEST_ZIP
// A .zip file of the given members (name, bytes), stored as they are.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
  std::vector<BuiltMember> built;
  for (const auto& member : members) built.push_back(FileMember(member.first, member.second));
  const std::vector<uint8_t> zip = BuildContainer(ContainerFormat::Zip, built);
  ASSERT_FALSE(zip.empty());
  WriteBytes(path, zip);
}
#endif

// The collection, made in `root`/coll:
//   hob/ALPHA.$Z        two imploded entries
//   hob/BIG.$Z0, .$Z1   a set of two volumes (stored entries of 60000 and 30000 bytes)
//   hob/BAD.$Z          ALPHA with the last byte of its stream spoiled
//   hob/CUT.$Z          a stream that ends inside its second entry
//   hob/LOST.$Z1        a later volume whose volume 0 is not there
//   hob/readme.txt      neither archive nor image
//   disks/games.trd     ALPHA's volume and a Hobeta file that is not an archive
//   disks/games.scl     the same, as an .scl container
//   disks/set/disk1.trd, disk2.trd   BIG, one volume on each
//   disks/lone/disk1.trd             BIG's first volume with no image after it
//   disks/broken/short.trd           an image cut short of its catalogue
//   disks/broken/past.trd            a catalogue entry that points past the end: its volume cut
//   zips/more.zip       inner/golf.trd (games.trd) and x/ALPHA.$Z
class ScanCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string coll = directory_.File("coll");
    for (const char* folder :
         {"", "/hob", "/disks", "/disks/set", "/disks/lone", "/disks/broken", "/zips", "/src"}) {
      MakeFolder(coll + folder);
    }
    const std::string src = coll + "/src";
    CopyFile(TestDataPath("zx/screen-navidad.scr"), src + "/screen.scr");
    CopyFile(TestDataPath("zx/text-sped52.txt"), src + "/sped52.txt");
    WriteBytes(src + "/r1.bin", SampleBytes(60000, 1));
    WriteBytes(src + "/r2.bin", SampleBytes(30000, 2));
    const std::string hob = coll + "/hob";
    RunTool("morvex-pack", {"ALPHA", "../src/screen.scr", "../src/sped52.txt"}, hob);
    RunTool("morvex-pack", {"-m", "stored", "BIG", "../src/r1.bin", "../src/r2.bin"}, hob);
    ASSERT_TRUE(FileExists(hob + "/BIG.$Z1"));
    std::vector<uint8_t> bad = ReadBytes(hob + "/ALPHA.$Z");
    const uint16_t length = static_cast<uint16_t>(bad[11] | (bad[12] << 8));
    bad[17 + length - 1] ^= 0x55;
    WriteBytes(hob + "/BAD.$Z", bad);
    const std::vector<uint8_t> stream = StreamBytes({StoredEntry("ONE", 'C', SampleBytes(300, 3)),
                                                     StoredEntry("TWO", 'C', SampleBytes(900, 4))});
    WriteVolumes(
        hob, SingleArchive("CUT", std::vector<uint8_t>(stream.begin(), stream.end() - 100), "CUT"));
    CopyFile(hob + "/BIG.$Z1", hob + "/LOST.$Z1");
    WriteBytes(hob + "/readme.txt", {'h', 'i', '\n'});
    HobetaFile note;
    note.name = "NOTE";
    note.data = SampleBytes(700, 5);
    note.length = 700;
    WriteBytes(src + "/NOTE.$C", HobetaBytes(note));

    const std::string disks = coll + "/disks";
    RunTool("morvex-image", {"--as-is", "games.trd", "../hob/ALPHA.$Z", "../src/NOTE.$C"}, disks);
    RunTool("morvex-image", {"--as-is", "games.scl", "../hob/ALPHA.$Z", "../src/NOTE.$C"}, disks);
    RunTool("morvex-image", {"--as-is", "disk1.trd", "../../hob/BIG.$Z0"}, disks + "/set");
    RunTool("morvex-image", {"--as-is", "disk2.trd", "../../hob/BIG.$Z1"}, disks + "/set");
    CopyFile(disks + "/set/disk1.trd", disks + "/lone/disk1.trd");
    std::vector<uint8_t> image = ReadBytes(disks + "/games.trd");
    WriteBytes(disks + "/broken/short.trd",
               std::vector<uint8_t>(image.begin(), image.begin() + 2000));
    image[15] = 200;  // the first file's track
    WriteBytes(disks + "/broken/past.trd", image);
#ifdef MORVEX_TEST_ZIP
    WriteZip(coll + "/zips/more.zip", {{"inner/golf.trd", ReadBytes(disks + "/games.trd")},
                                       { "x/ALPHA.$Z",
                                         ReadBytes(hob + "/ALPHA.$Z") }});
#endif
    // The sources are no part of the collection.
    for (const std::string& name : ListDirectory(src))
      ASSERT_EQ(unlink((src + "/" + name).c_str()), 0);
    ASSERT_EQ(rmdir(src.c_str()), 0);
  }

  // The program runs in the temporary directory and gets relative paths, so the lines it prints
  // begin with "coll/" and can be compared as fixed text, wherever that directory lies.
  RunResult Scan(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    return RunProgram("morvex-scan", arguments, directory_.path(), options);
  }

  TemporaryDirectory directory_;
};

// What follows "PATH: " in the line of a whole archive. The same text serves for each place where
// the archive is found, as the place must not change the result.
constexpr char kAlpha[] = "ALPHA: 1 volume, 2 entries, 2 good, 0 failed\n";
constexpr char kBig[] = "BIG: 2 volumes, 2 entries, 2 good, 0 failed\n";

std::string ExpectedLines(bool withZip) {
  std::string lines =
      "coll/disks/games.scl: " + std::string(kAlpha) + "coll/disks/games.trd: " + kAlpha +
      "coll/disks/broken/past.trd: invalid Hobeta file coll/disks/broken/past.trd/ALPHA.$Z0 "
      "(\"ALPHA.Z\": 12 of its 12 sectors lie past the image's end)\n"
      "coll/disks/lone/disk1.trd: BIG: 1 volume, 1 entry, 1 good, 0 failed; probably missing "
      "volume coll/disks/lone/disk1.trd/BIG.$Z1; no image follows coll/disks/lone/disk1.trd "
      "in its folder\n"
      "coll/disks/set/disk1.trd: " +
      kBig + "coll/hob/ALPHA.$Z: " + kAlpha +
      "coll/hob/BAD.$Z: ALPHA: 1 volume, 2 entries, 1 good, 1 failed\n"
      "  failed sped52.$C: fails its CRC check\n"
      "coll/hob/BIG.$Z0: " +
      kBig +
      "coll/hob/CUT.$Z: CUT: 1 volume, 1 entry, 1 good, 0 failed; unexpected archive end\n"
      "coll/hob/LOST.$Z1: can't open archive coll/hob/LOST.$Z0\n";
  if (withZip) {
    lines += "coll/zips/more.zip/inner/golf.trd: " + std::string(kAlpha) +
             "coll/zips/more.zip/x/ALPHA.$Z: " + kAlpha;
  }
  return lines;
}

// Turns the macro into a value, so that tests can choose their expected text in plain expressions
// instead of with preprocessor lines inside a call.
bool ZipBuilt() {
#ifdef MORVEX_TEST_ZIP
  return true;
#else
  return false;
#endif
}

TEST_F(ScanCollection, OneLinePerArchiveThenTheSummary) {
  const RunResult result = Scan({"-j", "3", "coll"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string summary = ZipBuilt()
                                  ? "12 archives (5 with errors), 18 entries: 17 good, 1 failed, "
                                  : "10 archives (5 with errors), 14 entries: 13 good, 1 failed, ";
  const std::size_t end = result.standardOutput.rfind(summary);
  ASSERT_NE(end, std::string::npos) << result.standardOutput;
  EXPECT_EQ(result.standardOutput.substr(0, end), ExpectedLines(ZipBuilt()));
  EXPECT_NE(result.standardOutput.find("; 1 path not read; 1 other file skipped\n", end),
            std::string::npos)
      << result.standardOutput;
  EXPECT_NE(result.standardError.find("morvex-scan: coll/disks/broken/short.trd: not a TR-DOS "
                                      "disk image"),
            std::string::npos)
      << result.standardError;
}

// The entry lines morvex -t prints for an archive, and its error line, from the JSON entries.
std::string MorvexLinesFromJson(const std::string& json, const std::string& path) {
  const std::size_t at = json.find("\"path\": \"" + path + "\"");
  if (at == std::string::npos) return "no such archive " + path;
  const std::size_t end = json.find("\n    }", at);
  std::istringstream lines(json.substr(at, end - at));
  std::string out;
  std::string line;
  std::string error;
  while (std::getline(lines, line)) {
    const std::size_t name = line.find("{\"name\": \"");
    if (name != std::string::npos) {
      // Names come without their trailing blanks, which morvex's lines keep.
      std::string shownName = line.substr(name + 10, line.find('"', name + 10) - (name + 10));
      shownName.resize(8, ' ');
      const std::string display = shownName + " " + line.substr(line.find("\"type\": \"") + 9, 1);
      const std::string word = line.substr(line.find("\"result\": \"") + 11);
      out += "Testing: " + display;
      if (word.rfind("good", 0) == 0) out += "   OK";
      if (word.rfind("crc", 0) == 0) out += "  error: file fails CRC check";
      if (word.rfind("corrupted", 0) == 0) out += "  error: corrupted data";
      out += "\n";
    }
    const std::size_t message = line.find("\"message\": \"");
    if (message != std::string::npos) {
      error = line.substr(message + 12, line.rfind("\"}") - message - 12);
    }
  }
  if (!error.empty()) out += "\nError: " + error + "\n";
  return out;
}

// What morvex -t prints after its banner, for the archive `name` in `folder`, with the path
// the scan shows in front of the volume names.
std::string MorvexLines(const std::string& folder, const std::string& name,
                        const std::string& shownFolder) {
  // The exit status is not checked, since damaged archives are compared as well. Running inside
  // `folder` makes morvex name its volumes without a path.
  const RunResult result = RunProgram("morvex", {"-t", name}, folder);
  std::istringstream lines(result.standardOutput);
  std::string out;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Testing: ", 0) == 0) out += line + "\n";
    if (line.rfind("Error: ", 0) == 0) {
      // morvex names volumes as they are in its folder; the scan shows where they were found.
      std::string message = line.substr(7);
      // The name up to its first dot finds the volume in the message: for LOST.$Z1 it is "LOST",
      // and "can't open archive LOST.$Z0" becomes "can't open archive coll/hob/LOST.$Z0". Messages
      // that begin with "unexpected" stay as they are.
      const std::size_t volume = message.find(name.substr(0, name.find('.')));
      if (volume != std::string::npos && message.rfind("unexpected", 0) != 0) {
        message.insert(volume, shownFolder + "/");
      }
      // The blank line before the error is dropped by the loop and put back here, so that both
      // functions give the same form.
      out += "\nError: " + message + "\n";
    }
  }
  return out;
}

TEST_F(ScanCollection, AgreesWithMorvexOnTheSameVolumes) {
  // With "-" the JSON goes to standard output, where the test reads it in place of the usual
  // lines.
  const RunResult result = Scan({"--json", "-", "-j", "2", "coll"});
  ASSERT_EQ(result.exitStatus, 1);
  const std::string& json = result.standardOutput;
  const std::string hob = directory_.File("coll/hob");
  struct Case {
    const char* path;     // as the scan shows it
    const char* archive;  // the Hobeta files morvex reads
  };
  const Case cases[] = {
      {"coll/hob/ALPHA.$Z", "ALPHA.$Z"},    {"coll/hob/BAD.$Z", "BAD.$Z"},
      {"coll/hob/BIG.$Z0", "BIG.$Z0"},      {"coll/hob/CUT.$Z", "CUT.$Z"},
      {"coll/hob/LOST.$Z1", "LOST.$Z1"},    {"coll/disks/games.trd", "ALPHA.$Z"},
      {"coll/disks/games.scl", "ALPHA.$Z"}, {"coll/disks/set/disk1.trd", "BIG.$Z0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The folder matters only for an error that names a volume, such as LOST's. The rows on disk
    // images hold whole archives without such an error, so "coll/hob" does for them too.
    EXPECT_EQ(MorvexLinesFromJson(json, c.path), MorvexLines(hob, c.archive, "coll/hob"));
  }
  // The lone first volume of BIG: morvex on BIG.$Z0 alone.
  TemporaryDirectory lone;
  // In a folder of its own the first volume cannot find BIG.$Z1, which lies beside it in hob.
  CopyFile(hob + "/BIG.$Z0", lone.File("BIG.$Z0"));
  // For a volume on an image, the scan puts the image's path where a folder would stand:
  // coll/disks/lone/disk1.trd/BIG.$Z1.
  std::string expected = MorvexLines(lone.path(), "BIG.$Z0", "coll/disks/lone/disk1.trd");
  const std::string note = "; no image follows coll/disks/lone/disk1.trd in its folder";
  // The expected text ends with the newline of its error line; the note, which only the scan
  // prints, goes in just before it.
  expected.insert(expected.size() - 1, note);
  EXPECT_EQ(MorvexLinesFromJson(json, "coll/disks/lone/disk1.trd"), expected);
}

// Every file under `root`, with its bytes.
void ListTree(const std::string& root, const std::string& relative,
              std::map<std::string, std::vector<uint8_t>>& tree) {
  // Keys are relative to `root`, so trees written under different folders compare equal. Start
  // with an empty `relative`; the keys then begin with a slash, as in "/MANY/Z0.$C".
  for (const std::string& name : ListDirectory(root + relative)) {
    const std::string path = relative + "/" + name;
    struct stat status;
    // lstat describes a link itself, so a link to a folder is not entered and cannot lead the walk
    // in circles.
    ASSERT_EQ(lstat((root + path).c_str(), &status), 0);
    if (S_ISDIR(status.st_mode)) {
      // Folders are entered too, marked by the slash at the end, so an empty folder present in
      // only one tree counts as a difference.
      tree[path + "/"] = {};
      ListTree(root, path, tree);
    } else {
      tree[path] = ReadBytes(root + path);
    }
  }
}

TEST_F(ScanCollection, SameBytesForEveryNumberOfWorkers) {
  std::string firstOutput;
  std::string firstJson;
  std::map<std::string, std::vector<uint8_t>> firstTree;
  for (const char* workers : {"1", "2", "7"}) {
    SCOPED_TRACE(workers);
    const std::string out = std::string("out") + workers;
    const RunResult result = Scan({"-j", workers, "-x", out, "--json", out + ".json", "coll"});
    EXPECT_EQ(result.exitStatus, 1);
    std::map<std::string, std::vector<uint8_t>> tree;
    ListTree(directory_.File(out), "", tree);
    const std::vector<uint8_t> json = ReadBytes(directory_.File(out + ".json"));
    const std::string text(json.begin(), json.end());
    if (firstOutput.empty()) {
      firstOutput = result.standardOutput;
      firstJson = text;
      firstTree = tree;
      EXPECT_GT(tree.size(), 10u);
      continue;
    }
    EXPECT_EQ(result.standardOutput, firstOutput);
    EXPECT_EQ(text, firstJson);
    EXPECT_TRUE(tree == firstTree);
  }
  EXPECT_EQ(firstJson.rfind("{\n  \"format\": \"morvex-scan\",\n  \"schema\": 2,", 0), 0u);
}

TEST_F(ScanCollection, ExtractsWhatMorvexExtractsWhereTheArchiveWasFound) {
  const RunResult result = Scan({"-x", "out", "coll/hob/ALPHA.$Z", "coll/disks"});
  EXPECT_EQ(result.exitStatus, 1) << result.standardError;  // the lone disk and the broken ones
  // morvex's own files for ALPHA.
  TemporaryDirectory morvexOut;
  CopyFile(directory_.File("coll/hob/ALPHA.$Z"), morvexOut.File("ALPHA.$Z"));
  ASSERT_EQ(RunProgram("morvex", {"ALPHA"}, morvexOut.path()).exitStatus, 0);
  const std::vector<std::string> files = {"screen.$C", "sped52.$C"};
  // Two PATHs: each goes under its own path.
  for (const char* folder : {"out/coll/hob/ALPHA.$Z", "out/coll/disks/games.trd/ALPHA",
                             "out/coll/disks/games.scl/ALPHA"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ListDirectory(directory_.File(folder)), files);
    for (const std::string& file : files) {
      EXPECT_EQ(ReadBytes(directory_.File(std::string(folder) + "/" + file)),
                ReadBytes(morvexOut.File(file)));
    }
  }
  // A set that spans images goes under its first image.
  EXPECT_EQ(ListDirectory(directory_.File("out/coll/disks/set/disk1.trd/BIG")),
            (std::vector<std::string>{"r1.$C", "r2.$C"}));
  EXPECT_FALSE(FileExists(directory_.File("out/coll/disks/set/disk2.trd")));
}

TEST_F(ScanCollection, RawFilesAndImagesInsteadOfHobetaFiles) {
  ASSERT_EQ(Scan({"-x", "raw", "--raw", "coll/hob/ALPHA.$Z"}).exitStatus, 0);
  EXPECT_EQ(ReadBytes(directory_.File("raw/ALPHA.$Z/screen.C")),
            ReadTestData("zx/screen-navidad.scr"));
  EXPECT_EQ(ReadBytes(directory_.File("raw/ALPHA.$Z/sped52.C")),
            ReadTestData("zx/text-sped52.txt"));
  ASSERT_EQ(Scan({"-x", "disks", "--trd", "coll/hob/BIG.$Z0"}).exitStatus, 0);
  const std::vector<uint8_t> image = ReadBytes(directory_.File("disks/BIG.$Z0.trd"));
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
  ASSERT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdosOk);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(files[0].data.begin(), files[0].data.begin() + 60000),
            SampleBytes(60000, 1));
  EXPECT_EQ(std::string(info.label.begin(), info.label.end()), "BIG     ");
  // A second run finds the same image there and writes nothing.
  ASSERT_EQ(Scan({"-x", "disks", "--trd", "coll/hob/BIG.$Z0"}).exitStatus, 0);
  EXPECT_FALSE(FileExists(directory_.File("disks/BIG.$Z00.trd")));
  EXPECT_EQ(ReadBytes(directory_.File("disks/BIG.$Z0.trd")), image);
}

TEST_F(ScanCollection, NeverOverwritesNorWritesThroughALink) {
  MakeFolder(directory_.File("out"));
  MakeFolder(directory_.File("out/ALPHA.$Z"));
  WriteBytes(directory_.File("out/ALPHA.$Z/screen.$C"), {'m', 'i', 'n', 'e'});
  ASSERT_EQ(Scan({"-x", "out", "coll/hob/ALPHA.$Z"}).exitStatus, 0);
  EXPECT_EQ(ReadBytes(directory_.File("out/ALPHA.$Z/screen.$C")),
            (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(ReadBytes(directory_.File("out/ALPHA.$Z/screen.$C0")).size(), 17u + 27 * 256);
  // A link where the archive's folder would be is not followed.
  MakeFolder(directory_.File("elsewhere"));
  ASSERT_EQ(symlink("../elsewhere", directory_.File("out2").c_str()), 0);
  MakeFolder(directory_.File("out3"));
  ASSERT_EQ(symlink("../elsewhere", directory_.File("out3/ALPHA.$Z").c_str()), 0);
  const RunResult result = Scan({"-x", "out3", "coll/hob/ALPHA.$Z"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.standardError.find("can't make the folder out3/ALPHA.$Z"), std::string::npos)
      << result.standardError;
  EXPECT_TRUE(ListDirectory(directory_.File("elsewhere")).empty());
}

TEST_F(ScanCollection, MaxOutputStopsTheExtraction) {
  const RunResult result = Scan({"-x", "out", "--max-output", "7000", "coll/hob/ALPHA.$Z"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find("extraction stopped"), std::string::npos);
  EXPECT_EQ(ListDirectory(directory_.File("out/ALPHA.$Z")), std::vector<std::string>{"screen.$C"});
}

// Under -x each entry names the file it went into, relative to DIR, or null when none was
// written (a failed entry, one past --max-output); an image holds all of its archive's.
TEST_F(ScanCollection, TheJsonNamesEachEntrysOutputFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;  // in the order of the entries in the document
  };
  const Case cases[] = {
      // Two PATHs: each under its own path, so that two of one layout never share a folder.
      {{"-x", "out", "coll/hob/ALPHA.$Z", "coll/hob/BAD.$Z"},
       {"\"coll/hob/ALPHA.$Z/screen.$C\"", "\"coll/hob/ALPHA.$Z/sped52.$C\"",
        "\"coll/hob/BAD.$Z/screen.$C\"", "null"}},
      {{"-x", "out", "--trd", "coll/hob"},
       {"\"ALPHA.$Z.trd\"", "\"ALPHA.$Z.trd\"", "\"BAD.$Z.trd\"", "null", "\"BIG.$Z0.trd\"",
        "\"BIG.$Z0.trd\"", "\"CUT.$Z.trd\""}},
      {{"-x", "out", "--max-output", "7000", "coll/hob/ALPHA.$Z"},
       {"\"ALPHA.$Z/screen.$C\"", "null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::filesystem::remove_all(directory_.File("out"));
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), {"-q", "--json", "-"});
    const RunResult result = Scan(arguments);
    std::vector<std::string> outputs;
    for (std::size_t at = result.standardOutput.find("\"output\": "); at != std::string::npos;
         at = result.standardOutput.find("\"output\": ", at + 1)) {
      const std::size_t start = at + 10;
      outputs.push_back(
          result.standardOutput.substr(start, result.standardOutput.find('}', start) - start));
    }
    EXPECT_EQ(outputs, c.outputs) << result.standardOutput;
  }
  // Without -x no entry carries the field.
  EXPECT_EQ(Scan({"--json", "-", "coll/hob/ALPHA.$Z"}).standardOutput.find("\"output\""),
            std::string::npos);
}

// --json FILE replaces only an ordinary file: a device or a named pipe (or a link to one, as
// /dev/stdout is) is written into and stays what it was; a link to anything else is refused.
TEST_F(ScanCollection, JsonIntoADeviceOrAPipeNeverReplacesIt) {
  const std::string pipe = directory_.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
  ASSERT_EQ(symlink("pipe", directory_.File("to-pipe").c_str()), 0);
  for (const char* name : {"pipe", "to-pipe"}) {
    SCOPED_TRACE(name);
    std::string read;
    std::thread reader([&] {
      std::ifstream in(pipe, std::ios::binary);
      read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const RunResult result = Scan({"-q", "--json", name, "coll/hob/ALPHA.$Z"});
    reader.join();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(read.rfind("{\n  \"format\": \"morvex-scan\"", 0), 0u) << read;
    EXPECT_EQ(read.substr(read.size() - 2), "}\n");
    struct stat status;
    ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced";
  }
  // A character device of its own (the null device's numbers), where the system lets one be
  // made: written into, still a device afterwards.
  const std::string device = directory_.File("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const RunResult result = Scan({"-q", "--json", "null", "coll/hob/ALPHA.$Z"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    struct stat status;
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
  }
  // A link to a file, a folder or nothing stays as it is, and so does what it leads to.
  WriteBytes(directory_.File("kept.json"), {'o', 'l', 'd'});
  MakeFolder(directory_.File("folder"));
  ASSERT_EQ(symlink("kept.json", directory_.File("to-file").c_str()), 0);
  ASSERT_EQ(symlink("folder", directory_.File("to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", directory_.File("dangling").c_str()), 0);
  for (const char* name : {"to-file", "to-folder", "dangling"}) {
    SCOPED_TRACE(name);
    const RunResult result = Scan({"-q", "--json", name, "coll/hob/ALPHA.$Z"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError,
              std::string("morvex-scan: ") + name +
                  " is a symbolic link, which --json never replaces; name the file it leads to\n");
    struct stat status;
    ASSERT_EQ(lstat(directory_.File(name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
  EXPECT_EQ(ReadBytes(directory_.File("kept.json")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(FileExists(directory_.File("nowhere")));
  // An ordinary file is replaced whole.
  EXPECT_EQ(Scan({"-q", "--json", "kept.json", "coll/hob/ALPHA.$Z"}).exitStatus, 0);
  EXPECT_EQ(ReadBytes(directory_.File("kept.json")).front(), '{');
}

// Archives whose paths are longer than morvex takes a name (259 characters) are read from
// their folders, and named whole in the report.
TEST_F(ScanCollection, ArchivesInDeepFoldersAreReadFromTheirFolder) {
  std::string deep = "deep";
  MakeFolder(directory_.File(deep));
  while (deep.size() < 290) {
    deep += "/" + std::string(40, 'd');
    MakeFolder(directory_.File(deep));
  }
  CopyFile(directory_.File("coll/hob/ALPHA.$Z"), directory_.File(deep + "/ALPHA.$Z"));
  CopyFile(directory_.File("coll/hob/BIG.$Z0"), directory_.File(deep + "/BIG.$Z0"));
  CopyFile(directory_.File("coll/hob/BIG.$Z0"), directory_.File(deep + "/HALF.$Z0"));
  CopyFile(directory_.File("coll/hob/BIG.$Z1"), directory_.File(deep + "/HALF.$Z1"));
  ASSERT_GT(deep.size() + std::string("/ALPHA.$Z").size(), 297u);
  const RunResult result = Scan({"deep"});
  EXPECT_EQ(result.exitStatus, 1) << result.standardError;
  const std::string big = deep + "/BIG.$Z0: BIG: 1 volume, ";
  EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find(big)),
            deep + "/ALPHA.$Z: " + kAlpha)
      << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("probably missing volume " + deep + "/BIG.$Z1"),
            std::string::npos)
      << result.standardOutput;
  EXPECT_NE(result.standardOutput.find(deep + "/HALF.$Z0: BIG: 2 volumes, 2 entries, 2 good"),
            std::string::npos)
      << result.standardOutput;
}

// An archive whose first entry cannot be read is still named by its own name with its counts
// on its line, before the error; so is one that fails later.
TEST(ScanLines, AnArchiveWhoseFirstEntryCannotBeReadKeepsItsNameAndCounts) {
  TemporaryDirectory directory;
  const std::vector<uint8_t> entry = StreamBytes({StoredEntry("A", 'C', SampleBytes(300, 1))});
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::string start;  // the line up to its error
  };
  const Case cases[] = {
      {"CUT", std::vector<uint8_t>(entry.begin(), entry.begin() + 10),
       "CUT.$Z: OWN: 1 volume, 0 entries, 0 good, 0 failed; "},
      {"BADHEAD",
       [&] {
         std::vector<uint8_t> spoiled = entry;
         spoiled[19] = 0x7F;  // a method that does not exist
         return spoiled;
       }(),
       "BADHEAD.$Z: OWN: 1 volume, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVolumes(directory.path(), SingleArchive(c.name, c.stream, "OWN"));
    const RunResult result =
        RunProgram("morvex-scan", {std::string(c.name) + ".$Z"}, directory.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput.rfind(c.start, 0), 0u) << result.standardOutput;
  }
}

TEST_F(ScanCollection, ASizePastWhat64BitsHoldIsRefused) {
  const RunResult result = Scan({"-x", "out", "--max-output", "17179869184G", "coll"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.standardError.find("--max-output 17179869184G is too large"), std::string::npos)
      << result.standardError;
  EXPECT_FALSE(FileExists(directory_.File("out")));
}

TEST_F(ScanCollection, AFullDiskIsAClearErrorAndLeavesNoPartialFile) {
  RunOptions options;
  options.fileSizeLimit = 30000;
  const RunResult result = Scan({"-x", "out", "coll/hob/BIG.$Z0"}, options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.standardError.find("can't write out/BIG.$Z0/r1.$C"), std::string::npos)
      << result.standardError;
  EXPECT_TRUE(ListDirectory(directory_.File("out/BIG.$Z0")).empty());
}

TEST_F(ScanCollection, IncludeKeepsOnlyTheEntriesNamed) {
  // One matching pattern is enough: "*.$X" matches neither entry, yet screen is kept. The entry
  // left out is not counted at all, neither as good nor as failed.
  const RunResult result = Scan({"-i", "screen*", "-i", "*.$X", "coll/hob/ALPHA.$Z"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find('\n') + 1),
            "coll/hob/ALPHA.$Z: ALPHA: 1 volume, 1 entry, 1 good, 0 failed\n");
  // The names are matched with case.
  EXPECT_NE(Scan({"-i", "SCREEN*", "coll/hob/ALPHA.$Z"}).standardOutput.find("0 entries"),
            std::string::npos);
}

TEST_F(ScanCollection, OutputInsideTheScannedFolderIsAUsageError) {
  // The three cases are a folder inside the scanned one, the scanned folder itself, and the folder
  // that holds it. All are refused before a line is printed or a folder made.
  for (const char* out : {"coll/out", "coll", "."}) {
    const RunResult result = Scan({"-x", out, "coll"});
    EXPECT_EQ(result.exitStatus, 2) << out;
    EXPECT_EQ(result.standardOutput, "") << out;
  }
  EXPECT_FALSE(FileExists(directory_.File("coll/out")));
}

// -q says only what went wrong (nothing at all when everything is good, not even the timing
// line); -v names every entry under its archive's line.
TEST_F(ScanCollection, QuietSaysOnlyWhatWentWrongAndVerboseEveryEntry) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    bool timingLine;
  };
  const std::string badLines =
      "coll/hob/BAD.$Z: ALPHA: 1 volume, 2 entries, 1 good, 1 failed\n"
      "  failed sped52.$C: fails its CRC check\n";
  const Case cases[] = {
      {{"-q", "coll/hob/ALPHA.$Z"}, 0, "", false},
      {{"--quiet", "coll/hob/ALPHA.$Z", "coll/hob/BIG.$Z0"}, 0, "", false},
      {{"-q", "coll/hob/ALPHA.$Z", "coll/hob/BAD.$Z"},
       1,
       badLines +
           "2 archives (1 with errors), 4 entries: 3 good, 1 failed, 19520 bytes; 0 other files "
           "skipped\n",
       false},
      {{"-v", "coll/hob/BAD.$Z"},
       1,
       "coll/hob/BAD.$Z: ALPHA: 1 volume, 2 entries, 1 good, 1 failed\n"
       "  good screen.$C: 6912 bytes\n"
       "  failed sped52.$C: fails its CRC check\n"
       "1 archive (1 with errors), 2 entries: 1 good, 1 failed, 6912 bytes; 0 other files "
       "skipped\n",
       true},
      {{"-qv", "coll/hob/ALPHA.$Z"}, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult result = Scan(c.arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.standardError.find("morvex-scan: ") == 0, c.timingLine)
        << result.standardError;
  }
}

// An entry in the JSON: its name without trailing blanks and its raw bytes, the format's own
// check value beside the common CRC-32 and the SHA-1 of its data (the published values of
// "123456789"); a failed entry has no digest, for its data are not what was packed.
TEST(ScanJson, EntriesCarryTheirNamesRawBytesAndDigests) {
  TemporaryDirectory directory;
  const std::string digits = "123456789";
  Entry bad = StoredEntry("BAD", 'C', SampleBytes(10, 1));
  bad.header.crc ^= 1;
  WriteVolumes(directory.path(),
               SingleArchive("GAMES",
                             StreamBytes({StoredEntry("DEMO", 'C', {digits.begin(), digits.end()}),
                                          StoredEntry(std::string("\x01Z", 2), 'C', {7}), bad}),
                             "OWN"));
  const RunResult run = RunProgram("morvex-scan", {"-q", "--json", "-", "GAMES"}, directory.path());
  EXPECT_EQ(run.exitStatus, 1);
  const std::string& json = run.standardOutput;
  EXPECT_NE(json.find("\"own_name\": \"OWN\",\n      \"own_name_bytes\": \"4f574e2020202020\""),
            std::string::npos)
      << json;
  const bool sha1 = json.find("\"sha1\": \"") != std::string::npos;
  const std::string expected[] = {
      std::string("{\"name\": \"DEMO\", \"name_bytes\": \"44454d4f20202020\", \"type\": \"C\"") +
          ", \"start\": 32768, \"length\": 9, \"sectors\": 1, \"method\": \"stored\", "
          "\"method_number\": 0, \"text\": false, \"packed_size\": 9, \"unpacked_size\": 9, "
          "\"crc\": \"340bc6d9\", \"crc32\": \"cbf43926\", \"sha1\": " +
          (sha1 ? "\"f7c3bc1d808e04732adf679965ccc34ca7ae3441\"" : "null") +
          ", \"result\": \"good\"}",
      "{\"name\": \"?Z\", \"name_bytes\": \"015a202020202020\",",
      "\"crc32\": null, \"sha1\": null, \"result\": \"crc\"}",
  };
  for (const std::string& text : expected) {
    EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
  }
  if (!sha1) GTEST_SKIP() << "built without nettle: the JSON carries no SHA-1";
}

TEST(ScanWalk, LinksLoopsTwinsAndSpecialFiles) {
  TemporaryDirectory directory;
  const std::string tree = directory.File("tree");
  MakeFolder(tree);
  MakeFolder(tree + "/a");
  MakeFolder(directory.File("outside"));
  WriteVolumes(
      tree + "/a",
      SingleArchive("ONE", StreamBytes({StoredEntry("X", 'C', SampleBytes(10, 1))}), "ONE"));
  WriteVolumes(
      directory.File("outside"),
      SingleArchive("FAR", StreamBytes({StoredEntry("Y", 'C', SampleBytes(10, 2))}), "FAR"));
  // Leads from tree/a back to tree, so a walk that follows links without noting where it has been
  // would go on as a/loop/a/loop and never end.
  ASSERT_EQ(symlink("..", (tree + "/a/loop").c_str()), 0);
  ASSERT_EQ(symlink("../outside", (tree + "/far").c_str()), 0);
  ASSERT_EQ(symlink("a/ONE.$Z", (tree + "/TWIN.$Z").c_str()), 0);  // the same file again
  // Opening a FIFO for reading normally waits for a writer, so the scan would hang if it went by
  // the name, which looks like an archive's.
  ASSERT_EQ(mkfifo((tree + "/PIPE.$Z").c_str(), 0666), 0);         // never opened
  const RunResult plain = RunProgram("morvex-scan", {"tree"}, directory.path());
  EXPECT_EQ(plain.exitStatus, 0) << plain.standardError;
  // Capital letters sort before small ones, so TWIN.$Z is met before the folder a, and the archive
  // is shown under the link's name. a/ONE.$Z, the same file, gets no line of its own. Links to
  // files are thus read even without -L.
  EXPECT_EQ(plain.standardOutput,
            "tree/TWIN.$Z: ONE: 1 volume, 1 entry, 1 good, 0 failed\n"
            "1 archive, 1 entry: 1 good, 0 failed, 10 bytes; 3 other files skipped\n");
  const RunResult followed = RunProgram("morvex-scan", {"-L", "tree"}, directory.path());
  EXPECT_EQ(followed.exitStatus, 0) << followed.standardError;
  // With -L the two links to folders are followed, which brings the skipped files from 3 down to
  // 1. The loop adds no second line for ONE.
  EXPECT_EQ(followed.standardOutput,
            "tree/TWIN.$Z: ONE: 1 volume, 1 entry, 1 good, 0 failed\n"
            "tree/far/FAR.$Z: FAR: 1 volume, 1 entry, 1 good, 0 failed\n"
            "2 archives, 2 entries: 2 good, 0 failed, 20 bytes; 1 other file skipped\n");
  // A link to nothing is reported, and the scan goes on.
  ASSERT_EQ(symlink("nowhere", (tree + "/GONE.$Z").c_str()), 0);
  const RunResult dangling = RunProgram("morvex-scan", {"tree"}, directory.path());
  EXPECT_EQ(dangling.exitStatus, 1);
  EXPECT_NE(dangling.standardError.find("morvex-scan: tree/GONE.$Z: a link to nothing"),
            std::string::npos);
  EXPECT_NE(dangling.standardOutput.find("tree/TWIN.$Z: ONE"), std::string::npos);
}

TEST(ScanRealImages, NoArchivesOnTheRealImages) {
  TemporaryDirectory directory;
  MakeFolder(directory.File("real"));
  const char* images[] = {"emptytrd_label.trd",  "savetrd1.trd", "savetrd2.trd",
                          "savetrd3.trd",        "savetrd4.trd", "savetrd_basic_vars.trd",
                          "three_letter_ext.trd"};
  for (const char* image : images) {
    // Written under the name without ".gz", so that the scan meets the files as .trd images.
    WriteBytes(directory.File(std::string("real/") + image),
               ReadTestData(std::string("trdos/") + image + ".gz"));
  }
  const RunResult result = RunProgram("morvex-scan", {"real"}, directory.path());
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // Finding no archive is no error. The zero for skipped files matters too: the images were taken
  // as images and not passed over as unknown files.
  EXPECT_EQ(result.standardOutput,
            "0 archives, 0 entries: 0 good, 0 failed, 0 bytes; 0 other files skipped\n");
}

TEST(ScanCommand, HelpVersionAndUsageErrors) {
  TemporaryDirectory directory;
  const RunResult help = RunProgram("morvex-scan", {"--help"}, directory.path());
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: morvex-scan [options] PATH...\n", 0), 0u);
  const RunResult version = RunProgram("morvex-scan", {"--version"}, directory.path());
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput.rfind("morvex-scan ", 0), 0u);
  // In turn: no path at all, --raw without an extraction folder, zero workers, and an unknown
  // option. Each must leave standard output empty, so that a script reading it gets no half
  // result.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"--raw", "."}, {"-j", "0", "."}, {"--what"}}) {
    const RunResult result = RunProgram("morvex-scan", arguments, directory.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError.find("Try 'morvex-scan --help'"), std::string::npos);
  }
  // An output that cannot be written is status 2.
  const RunResult json =
      RunProgram("morvex-scan", {"--json", "no/such/folder/x.json", "."}, directory.path());
  EXPECT_EQ(json.exitStatus, 2);
}

}  // namespace
}  // namespace morvex::testing

namespace morvex::testing {
namespace {

// A set of three volumes on three images of one folder (named so that only natural order puts
// them right), and an image that begins with a later volume that nothing before it continues.
TEST(ScanImages, SetsRunOnInNaturalOrderAndLostFirstVolumesAreReported) {
  TemporaryDirectory directory;
  const std::string disks = directory.File("disks");
  MakeFolder(disks);
  MakeFolder(directory.File("orphan"));
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < 3; ++i) {
    // Two entries of 60000 bytes do not fit in one volume, so each gets a volume to itself. The
    // different seeds make their contents differ, so a volume taken in the wrong place could not
    // pass for the right one.
    entries.push_back(StoredEntry("PART" + std::to_string(i), 'C', SampleBytes(60000, i + 7)));
  }
  const std::vector<Volume> set = VolumeSet("TRIO", StreamBytes(entries), "TRIO");
  ASSERT_EQ(set.size(), 3u);
  WriteVolumes(directory.path(), set);
  // Plain character order would put disk10 and disk11 before disk9. The .scl image in the middle
  // also makes the set run on from one kind of image to the other.
  const char* images[] = {"disk9.trd", "disk10.scl", "disk11.trd"};
  for (std::size_t i = 0; i < 3; ++i) {
    RunTool("morvex-image", {"--as-is", std::string("disks/") + images[i], set[i].fileName},
            directory.path());
  }
  // The third volume alone on an image, in a second folder: the complete set in disks must not be
  // used to complete it.
  RunTool("morvex-image", {"--as-is", "orphan/lone.trd", set[2].fileName}, directory.path());
  const RunResult result = RunProgram("morvex-scan", {"disks", "orphan"}, directory.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "disks/disk9.trd: TRIO: 3 volumes, 3 entries, 3 good, 0 failed\n"
            "orphan/lone.trd: can't open archive orphan/lone.trd/********.$Z0 (a later volume "
            "whose set begins on no image before it)\n"
            "2 archives (1 with errors), 3 entries: 3 good, 0 failed, 180000 bytes; 0 other files "
            "skipped\n");
  // Where each volume was found.
  const RunResult json = RunProgram("morvex-scan", {"--json", "-", "disks"}, directory.path());
  // "file" counts from 1 within each image, and the images are listed in the order of the volumes.
  EXPECT_NE(json.standardOutput.find(
                "\"volumes\": [{\"found_in\": \"disks/disk9.trd\", \"file\": 1}, {\"found_in\": "
                "\"disks/disk10.scl\", \"file\": 1}, {\"found_in\": \"disks/disk11.trd\", "
                "\"file\": 1}]"),
            std::string::npos)
      << json.standardOutput;
  // Without its last image, the set misses its third volume where the scan looked for it.
  ASSERT_EQ(unlink((disks + "/disk11.trd").c_str()), 0);
  const RunResult missing = RunProgram("morvex-scan", {"disks"}, directory.path());
  // The absent volume is named under disk9.trd, where the set begins, but the note names
  // disk10.scl, the last image that was read. The first two entries remain good.
  EXPECT_EQ(missing.standardOutput.substr(0, missing.standardOutput.find('\n') + 1),
            "disks/disk9.trd: TRIO: 2 volumes, 2 entries, 2 good, 0 failed; probably missing "
            "volume disks/disk9.trd/TRIO.$Z2; no image follows disks/disk10.scl in its folder\n");
}

}  // namespace
}  // namespace morvex::testing

namespace morvex::testing {
namespace {

// An entry whose packed data are shorter than what its CRC covers reads the rest of the buffer,
// as morvex reads it: zero bytes in a fresh run. An archive read after another by the same
// worker must find them so too.
TEST(ScanWorkers, EachArchiveStartsOnClearedBuffers) {
  TemporaryDirectory directory;
  WriteVolumes(
      directory.path(),
      SingleArchive("A", StreamBytes({StoredEntry("FULL", 'C', SampleBytes(60000, 3))}), "A"));
  // Ten bytes of data and 990 zeros: the CRC is to cover all 1000.
  std::vector<uint8_t> content = SampleBytes(10, 4);
  content.resize(1000, 0);
  Entry shortData = StoredEntry("SHORT", 'C', content);
  // The size in the header and the data are cut together, so the stream stays well formed and only
  // the CRC still speaks of 1000 bytes.
  shortData.header.packedSize = 10;
  shortData.data.resize(10);
  WriteVolumes(directory.path(), SingleArchive("B", StreamBytes({shortData}), "B"));
  // Establishes the reference first: morvex itself accepts the entry.
  EXPECT_NE(RunProgram("morvex", {"-t", "B"}, directory.path()).standardOutput.find("   OK"),
            std::string::npos);
  // One worker has to read both archives, A before B. If A's 60000 bytes were still in the buffer,
  // they would stand where B expects 990 zeros, and its CRC check would fail.
  const RunResult result = RunProgram("morvex-scan", {"-j", "1", "."}, directory.path());
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("./B.$Z: B: 1 volume, 1 entry, 1 good, 0 failed\n"),
            std::string::npos)
      << result.standardOutput;
}

}  // namespace
}  // namespace morvex::testing

namespace morvex::testing {
namespace {

TEST(ScanImages, FilesAreReadAsWhatTheirContentSays) {
  TemporaryDirectory directory;
  const std::vector<Volume> archive =
      SingleArchive("ALPHA", StreamBytes({StoredEntry("ONE", 'C', SampleBytes(100, 1))}), "ALPHA");
  const std::vector<uint8_t> volume = HobetaBytes(archive[0].file);
  TrdosFile file;
  ASSERT_EQ(ReadHobetaFile(volume.data(), volume.size(), file), kTrdosOk);
  std::vector<uint8_t> scl;
  ASSERT_EQ(BuildSclContainer({file}, scl), kSclWritten);
  std::vector<uint8_t> trd;
  std::array<uint8_t, 8> label;
  label.fill(' ');
  ASSERT_EQ(BuildTrdImage({file}, label, trd), kTrdWritten);
  const std::string text(4000, 'x');
  WriteBytes(directory.File("a.trd"), scl);     // an .scl container named .trd
  WriteBytes(directory.File("b.scl"), trd);     // a .trd named .scl
  WriteBytes(directory.File("c.bin"), volume);  // a Hobeta archive under a converter's name
  WriteBytes(directory.File("d.trd"), std::vector<uint8_t>(text.begin(), text.end()));
  WriteBytes(directory.File("e.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  const RunResult result = RunProgram(
      "morvex-scan",
      {"--list-skipped", "--json", "out.json", "a.trd", "b.scl", "c.bin", "d.trd", "e.txt"},
      directory.path());
  // The text named .trd is a path not read; the rest is read as what it is.
  EXPECT_EQ(result.exitStatus, 1);
  const std::string line = "ALPHA: 1 volume, 1 entry, 1 good, 0 failed\n";
  EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find("1 other")),
            "a.trd: " + line + "b.scl: " + line + "c.bin: " + line +
                "skipped e.txt: not an image or archive\n"
                "3 archives, 3 entries: 3 good, 0 failed, 300 bytes; 1 path not "
                "read; ");
  for (const char* said :
       {"morvex-scan: a.trd: read as an .scl container, as its content shows; its name says a "
        ".trd image\n",
        "morvex-scan: b.scl: read as a .trd image, as its content shows; its name says an .scl "
        "container\n",
        "morvex-scan: c.bin: read as a Hobeta file, as its content shows\n",
        "morvex-scan: d.trd: not a TR-DOS disk image: track 0 holds no TR-DOS catalogue\n"}) {
    EXPECT_NE(result.standardError.find(said), std::string::npos) << said << result.standardError;
  }
  const std::vector<uint8_t> jsonBytes = ReadBytes(directory.File("out.json"));
  const std::string json(jsonBytes.begin(), jsonBytes.end());
  for (const char* field :
       {"\"read_as\": \"scl\"", "\"read_as\": \"trd\"", "\"read_as\": \"hobeta\"",
        "\"skipped_files\": [\n    {\"path\": \"e.txt\", \"reason\": \"not an "
        "image or archive\"}\n  ]"}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << json;
  }
  // Without --list-skipped, no such line; the JSON names the skipped file all the same.
  const RunResult quiet = RunProgram("morvex-scan", {"e.txt"}, directory.path());
  EXPECT_EQ(quiet.standardOutput.find("skipped e.txt"), std::string::npos);
}

TEST(ScanImages, AVolumeCutByItsImagesEndIsDamageToTheSalvage) {
  TemporaryDirectory directory;
  const std::vector<Volume> archive =
      SingleArchive("CUT",
                    StreamBytes({StoredEntry("ONE", 'C', SampleBytes(1000, 1)),
                                 StoredEntry("TWO", 'C', SampleBytes(1000, 2)),
                                 StoredEntry("THREE", 'C', SampleBytes(1000, 3))}),
                    "CUT");
  const std::vector<uint8_t> volume = HobetaBytes(archive[0].file);
  TrdosFile file;
  ASSERT_EQ(ReadHobetaFile(volume.data(), volume.size(), file), kTrdosOk);
  std::vector<uint8_t> trd;
  std::array<uint8_t, 8> label;
  label.fill(' ');
  ASSERT_EQ(BuildTrdImage({file}, label, trd), kTrdWritten);
  // The volume starts on track 1; the image ends after five of its sectors, inside TWO.
  trd.resize(16 * 256 + 5 * 256);
  WriteBytes(directory.File("cut.trd"), trd);
  const RunResult plain = RunProgram("morvex-scan", {"cut.trd"}, directory.path());
  EXPECT_EQ(plain.exitStatus, 1);
  EXPECT_EQ(plain.standardOutput.substr(0, plain.standardOutput.find('\n') + 1),
            "cut.trd: invalid Hobeta file cut.trd/CUT.$Z0 (\"CUT.Z\": " +
                std::to_string(file.sectors - 5) + " of its " + std::to_string(file.sectors) +
                " sectors lie past the image's end)\n");
  const RunResult salvage =
      RunProgram("morvex-scan", {"--salvage", "--json", "out.json", "cut.trd"}, directory.path());
  EXPECT_EQ(salvage.exitStatus, 1);
  const std::vector<uint8_t> jsonBytes = ReadBytes(directory.File("out.json"));
  const std::string json(jsonBytes.begin(), jsonBytes.end());
  // ONE comes back; what the image lacks is a cut-short range, TWO lost in it.
  EXPECT_NE(json.find("\"name\": \"ONE\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"why\": \"cut-short\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"name\": \"THREE\""), std::string::npos) << json;
  EXPECT_NE(salvage.standardOutput.find("1 recovered"), std::string::npos)
      << salvage.standardOutput;
}

TEST(ScanImages, NamesThatTrdosReadsAsMarksStayOffTheImage) {
  TemporaryDirectory directory;
  WriteVolumes(
      directory.path(),
      SingleArchive("MARKS",
                    StreamBytes({StoredEntry("FIRST", 'C', SampleBytes(10, 1)),
                                 StoredEntry(std::string("\0HIDE", 5), 'C', SampleBytes(10, 2)),
                                 StoredEntry("\x01GONE", 'C', SampleBytes(10, 3)),
                                 StoredEntry("LAST", 'C', SampleBytes(10, 4))}),
                    "MARKS"));
  for (const char* form : {"--trd", "--scl"}) {
    SCOPED_TRACE(form);
    const std::string out = std::string("out") + form;
    const RunResult result =
        RunProgram("morvex-scan", {"-x", out, form, "MARKS.$Z"}, directory.path());
    // Good files that are not on the image: status 1, and each named.
    EXPECT_EQ(result.exitStatus, 1);
    const std::string said = result.standardOutput + result.standardError;
    EXPECT_NE(said.find("MARKS.$Z: \"?HIDE.C\": a name that begins with byte 0 reads as the end "
                        "of the catalogue on a TR-DOS disk; left off the image"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("MARKS.$Z: \"?GONE.C\": a name that begins with byte 1 reads as a "
                        "deleted file on a TR-DOS disk; left off the image"),
              std::string::npos)
        << said;
    const std::vector<uint8_t> image =
        ReadBytes(directory.File(out + "/MARKS.$Z" + (form[2] == 't' ? ".trd" : ".scl")));
    // The catalogue as TR-DOS reads it: up to the first name of byte 0, byte 1 deleted.
    const bool trd = form[2] == 't';
    std::vector<std::string> names;
    const std::size_t count = trd ? 128 : image.at(8);
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t* entry = image.data() + (trd ? 16 * i : 9 + 14 * i);
      if (entry[0] == 0) break;
      if (entry[0] != 1) names.emplace_back(reinterpret_cast<const char*>(entry), 5);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "LAST "}));
  }
}

TEST(ScanWalk, AnUnreadableFolderIsReportedAndTheScanGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder whatever its permissions";
  TemporaryDirectory directory;
  MakeFolder(directory.File("tree"));
  MakeFolder(directory.File("tree/closed"));
  WriteVolumes(
      directory.File("tree"),
      SingleArchive("ONE", StreamBytes({StoredEntry("X", 'C', SampleBytes(10, 1))}), "ONE"));
  ASSERT_EQ(chmod(directory.File("tree/closed").c_str(), 0), 0);
  const RunResult result = RunProgram("morvex-scan", {"tree"}, directory.path());
  // The permissions come back before the checks, so the folder can be listed and removed again
  // even when one of them fails.
  ASSERT_EQ(chmod(directory.File("tree/closed").c_str(), 0755), 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find("morvex-scan: tree/closed: can't read the folder"),
            std::string::npos)
      << result.standardError;
  EXPECT_NE(result.standardOutput.find("tree/ONE.$Z: ONE: 1 volume"), std::string::npos);
}

}  // namespace
}  // namespace morvex::testing

namespace morvex::testing {
namespace {

// The fixtures' tool: morvex-image --as-is puts an archive's volume files on the disk as they
// are, where without it the archive is unpacked.
TEST(ImageAsIs, VolumesGoOnTheDiskAsTheyAre) {
  TemporaryDirectory directory;
  // Two stored entries of 40000 bytes exceed the 65280 bytes of one volume, so the set has two.
  const std::vector<Volume> set =
      VolumeSet("TWO",
                StreamBytes({StoredEntry("A", 'C', SampleBytes(40000, 1)),
                             StoredEntry("B", 'C', SampleBytes(40000, 2))}),
                "TWO");
  ASSERT_EQ(set.size(), 2u);
  WriteVolumes(directory.path(), set);
  RunTool("morvex-image", {"--as-is", "out.trd", "TWO.$Z0", "TWO.$Z1"}, directory.path());
  const std::vector<uint8_t> image = ReadBytes(directory.File("out.trd"));
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
  ASSERT_EQ(ReadTrdImage(image.data(), image.size(), files, info), kTrdosOk);
  ASSERT_EQ(files.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t> hobeta = HobetaBytes(set[i].file);
    EXPECT_TRUE(std::equal(files[i].name.begin(), files[i].name.end(), hobeta.begin()));
    EXPECT_EQ(files[i].type, 'Z');
    // Everything after the 17-byte Hobeta header must be on the disk, padding of the last sector
    // included.
    EXPECT_EQ(files[i].data, std::vector<uint8_t>(hobeta.begin() + 17, hobeta.end()));
  }
  // Without it, the entries go on.
  RunTool("morvex-image", {"unpacked.trd", "TWO.$Z0"}, directory.path());
  const std::vector<uint8_t> unpacked = ReadBytes(directory.File("unpacked.trd"));
  // Emptied so that the count below can come only from the second image.
  files.clear();
  ASSERT_EQ(ReadTrdImage(unpacked.data(), unpacked.size(), files, info), kTrdosOk);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].type, 'C');
}

}  // namespace
}  // namespace morvex::testing

namespace morvex::testing {
namespace {

// An archive of small entries that unpack to far more than a worker keeps (160 x 65280 bytes):
// read again and written file by file, the same for every number of workers.
TEST(ScanWorkers, AnArchiveThatUnpacksToMuchIsWrittenFileByFile) {
  TemporaryDirectory directory;
  const Entry zeros = ImplodedEntry("Z", 'C', 0, std::vector<uint8_t>(65280, 0));
  std::vector<Entry> entries;
  for (int i = 0; i < 160; ++i) {
    Entry entry = zeros;
    // snprintf: GCC 12 misreads "Z" + std::to_string(i) at -O3.
    char name[8];
    std::snprintf(name, sizeof name, "Z%d", i);
    entry.header.name = name;
    entries.push_back(entry);
  }
  WriteVolumes(directory.path(), VolumeSet("MANY", StreamBytes(entries), "MANY"));
  std::map<std::string, std::vector<uint8_t>> first;
  for (const char* workers : {"1", "3"}) {
    SCOPED_TRACE(workers);
    const std::string out = std::string("out") + workers;
    const RunResult result =
        RunProgram("morvex-scan", {"-j", workers, "-x", out, "MANY.$Z0"}, directory.path());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    std::map<std::string, std::vector<uint8_t>> tree;
    ListTree(directory.File(out), "", tree);
    EXPECT_EQ(tree.size(), 161u);  // the folder and its files
    EXPECT_EQ(tree["/MANY.$Z0/Z159.$C"].size(), 17u + 65280);
    if (first.empty()) {
      first = tree;
    } else {
      EXPECT_TRUE(tree == first);
    }
  }
  // The limit holds for such an archive too.
  const RunResult limited = RunProgram(
      "morvex-scan", {"-x", "small", "--max-output", "1M", "MANY.$Z0"}, directory.path());
  EXPECT_EQ(limited.exitStatus, 1);
  EXPECT_EQ(ListDirectory(directory.File("small/MANY.$Z0")).size(), 16u);
}

}  // namespace
}  // namespace morvex::testing
