// Tests of the built morvex-scan program over one small collection carried in every kind of
// container, nested two and three deep, with names in UTF-8 and in CP866: each gives the same
// lines as the collection scanned loose. And the traps a container can hold: paths that lead
// out, links, encrypted members, members too large, containers nested too deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/container_builder.h"
#include "support/rar_writer.h"
#include "support/run_binary.h"
#include "support/test_data.h"

namespace morvex::testing {
namespace {

// "Игры", the folder of the collection's games, in UTF-8 and in CP866.
const std::string kGamesUtf8 = "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b";
const std::string kGamesCp866 = "\x88\xa3\xe0\xeb";

struct Member {
  std::string path;  // with the games folder in UTF-8
  std::vector<uint8_t> bytes;
};

// `path` with its games folder in CP866, as a DOS tool stored it.
std::string InCp866(const std::string& path) {
  std::string out = path;
  const std::size_t at = out.find(kGamesUtf8);
  if (at != std::string::npos) out.replace(at, kGamesUtf8.size(), kGamesCp866);
  return out;
}

std::vector<BuiltMember> Built(const std::vector<Member>& members, bool cp866) {
  std::vector<BuiltMember> built;
  for (const Member& member : members) {
    built.push_back(FileMember(cp866 ? InCp866(member.path) : member.path, member.bytes));
  }
  return built;
}

// The lines of a scan before its summary and the summary, each path with `prefix` taken off.
std::string Lines(const std::string& output, const std::string& prefix) {
  std::string out;
  std::size_t begin = 0;
  while (begin < output.size()) {
    std::size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(begin, end - begin);
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    out += line + "\n";
    begin = end + 1;
  }
  return out;
}

// The collection: ALPHA (two imploded entries) as a Hobeta file and on a .trd and an .scl
// image, BIG (two volumes) over two images of a set, and a file that is no archive.
class ContainerCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ContainerWritingBuilt()) GTEST_SKIP() << "built without libarchive";
    const std::string src = directory_.File("src");
    ASSERT_TRUE(MakeDirectory(src));
    WriteBytes(src + "/screen.scr", ReadBytes(TestDataPath("zx/screen-navidad.scr")));
    WriteBytes(src + "/sped52.txt", ReadBytes(TestDataPath("zx/text-sped52.txt")));
    WriteBytes(src + "/r1.bin", SampleBytes(60000, 1));
    WriteBytes(src + "/r2.bin", SampleBytes(30000, 2));
    Run("morvex-pack", {"ALPHA", "screen.scr", "sped52.txt"}, src);
    Run("morvex-pack", {"-m", "stored", "BIG", "r1.bin", "r2.bin"}, src);
    Run("morvex-image", {"--as-is", "games.trd", "ALPHA.$Z"}, src);
    Run("morvex-image", {"--as-is", "games.scl", "ALPHA.$Z"}, src);
    Run("morvex-image", {"--as-is", "disk1.trd", "BIG.$Z0"}, src);
    Run("morvex-image", {"--as-is", "disk2.trd", "BIG.$Z1"}, src);
    members_ = {
        {kGamesUtf8 + "/ALPHA.$Z", ReadBytes(src + "/ALPHA.$Z")},
        {kGamesUtf8 + "/games.trd", ReadBytes(src + "/games.trd")},
        {"disks/games.scl", ReadBytes(src + "/games.scl")},
        {"disks/set/disk1.trd", ReadBytes(src + "/disk1.trd")},
        {"disks/set/disk2.trd", ReadBytes(src + "/disk2.trd")},
        {"readme.txt", {'h', 'i', '\n'}},
    };
    const std::string loose = directory_.File("loose");
    for (const char* folder : {"", "/disks", "/disks/set"})
      ASSERT_TRUE(MakeDirectory(loose + folder));
    ASSERT_TRUE(MakeDirectory(loose + "/" + kGamesUtf8));
    for (const Member& member : members_) WriteBytes(loose + "/" + member.path, member.bytes);
    const RunResult result = Scan({"-j", "2", "loose"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    expected_ = Lines(result.standardOutput, "loose/");
    ASSERT_NE(expected_.find(kGamesUtf8 + "/games.trd: ALPHA: 1 volume, 2 entries, 2 good"),
              std::string::npos)
        << expected_;
  }

  void Run(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& folder) {
    const RunResult result = RunProgram(program, arguments, folder);
    ASSERT_EQ(result.exitStatus, 0)
        << program << ": " << result.standardOutput << result.standardError;
  }

  RunResult Scan(const std::vector<std::string>& arguments) {
    return RunProgram("morvex-scan", arguments, directory_.path());
  }

  // Scans the container `name` (written from `bytes`) and holds its lines to the loose ones.
  void ExpectSameAsLoose(const std::string& name, const std::vector<uint8_t>& bytes,
                         const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    WriteBytes(directory_.File(name), bytes);
    std::vector<std::string> arguments = options;
    arguments.push_back(name);
    const RunResult result = Scan(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(Lines(result.standardOutput, name + "/"), expected_);
  }

  // The loose collection's folder, for the outside tools that pack it.
  std::string LooseFolder() const { return directory_.File("loose"); }

  TemporaryDirectory directory_;
  std::vector<Member> members_;
  std::string expected_;
};

TEST_F(ContainerCollection, EveryKindThatLibarchiveWritesGivesTheLooseLines) {
  const struct {
    const char* name;
    ContainerFormat format;
  } cases[] = {
      {"coll.zip", ContainerFormat::Zip},      {"coll.7z", ContainerFormat::SevenZip},
      {"coll.tar", ContainerFormat::Tar},      {"coll.tar.gz", ContainerFormat::TarGzip},
      {"coll.tgz", ContainerFormat::TarGzip},  {"coll.tar.bz2", ContainerFormat::TarBzip2},
      {"coll.tar.xz", ContainerFormat::TarXz}, {"coll.iso", ContainerFormat::Iso},
  };
  for (const auto& c : cases)
    ExpectSameAsLoose(c.name, BuildContainer(c.format, Built(members_, false)));
}

TEST_F(ContainerCollection, CP866NamesReadAsTheCharsetGiven) {
  // Zip names without the UTF-8 flag, tar names and RAR names that are not UTF-8.
  ExpectSameAsLoose("dos.zip", BuildContainer(ContainerFormat::Zip, Built(members_, true), false),
                    {"--name-charset", "CP866"});
  ExpectSameAsLoose("dos.tar", BuildContainer(ContainerFormat::Tar, Built(members_, true)),
                    {"--name-charset=CP866"});
  std::vector<RarMember> rar;
  for (const Member& member : members_) rar.push_back({InCp866(member.path), member.bytes, false});
  ExpectSameAsLoose("dos.rar", RarArchive(rar), {"--name-charset", "CP866"});
}

TEST_F(ContainerCollection, WithoutACharsetUnflaggedNamesReadAsCP437) {
  WriteBytes(directory_.File("dos.zip"),
             BuildContainer(ContainerFormat::Zip, Built(members_, true), false));
  const RunResult result = Scan({"dos.zip"});
  // "Игры" in CP866 read as CP437: "êúαδ".
  EXPECT_NE(result.standardOutput.find("dos.zip/\xc3\xaa\xc3\xba\xce\xb1\xce\xb4/ALPHA.$Z: ALPHA"),
            std::string::npos)
      << result.standardOutput;
  // A tar keeps the bytes it stored: the JSON has them beside the name read.
  WriteBytes(directory_.File("dos.tar"),
             BuildContainer(ContainerFormat::Tar, Built(members_, true)));
  const RunResult tar = Scan({"--json", "dos.json", "dos.tar"});
  EXPECT_EQ(tar.exitStatus, 0) << tar.standardError;
  const std::vector<uint8_t> json = ReadBytes(directory_.File("dos.json"));
  const std::string text(json.begin(), json.end());
  // "dos.tar/" then the CP866 bytes, then "/ALPHA.$Z".
  EXPECT_NE(text.find("\"path_bytes\": \"646f732e7461722f88a3e0eb2f414c5048412e245a\""),
            std::string::npos)
      << text;
  const RunResult wrong = Scan({"--name-charset", "NO-SUCH-CHARSET", "dos.zip"});
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_EQ(wrong.standardError,
            "morvex-scan: --name-charset NO-SUCH-CHARSET: a charset this system does not "
            "convert\n");
}

TEST_F(ContainerCollection, UnicodeRarNamesAreTakenAsStored) {
  std::vector<RarMember> rar;
  for (const Member& member : members_) rar.push_back({member.path, member.bytes, true});
  ExpectSameAsLoose("coll.rar", RarArchive(rar));
}

TEST_F(ContainerCollection, NestedTwoAndThreeDeepShowEachContainerInThePath) {
  const std::vector<uint8_t> inner = BuildContainer(ContainerFormat::Zip, Built(members_, false));
  const std::vector<uint8_t> middle =
      BuildContainer(ContainerFormat::SevenZip, {FileMember("inner.zip", inner)});
  const std::vector<uint8_t> outer =
      BuildContainer(ContainerFormat::TarGzip, {FileMember("sets/middle.7z", middle)});
  WriteBytes(directory_.File("two.7z"), middle);
  WriteBytes(directory_.File("three.tar.gz"), outer);
  const RunResult two = Scan({"two.7z"});
  EXPECT_EQ(two.exitStatus, 0) << two.standardError;
  EXPECT_EQ(Lines(two.standardOutput, "two.7z/inner.zip/"), expected_);
  const RunResult three = Scan({"three.tar.gz"});
  EXPECT_EQ(three.exitStatus, 0) << three.standardError;
  EXPECT_EQ(Lines(three.standardOutput, "three.tar.gz/sets/middle.7z/inner.zip/"), expected_);
}

TEST_F(ContainerCollection, ASingleCompressedImageIsItsMember) {
  for (const auto& [name, format] : std::vector<std::pair<std::string, ContainerFormat>>{
           {"games.trd.gz", ContainerFormat::Gzip},
           {"games.trd.bz2", ContainerFormat::Bzip2},
           {"games.trd.xz", ContainerFormat::Xz}}) {
    SCOPED_TRACE(name);
    WriteBytes(directory_.File(name), BuildContainer(format, {FileMember("x", members_[1].bytes)}));
    const RunResult result = Scan({name});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find('\n') + 1),
              name + "/games.trd: ALPHA: 1 volume, 2 entries, 2 good, 0 failed\n");
  }
}

// The traps, each reported on its own line with its JSON reason, the rest read on; status 1.
TEST_F(ContainerCollection, TrapsAreNamedAndSkipped) {
  std::vector<uint8_t> nested = BuildContainer(ContainerFormat::Zip, Built(members_, false));
  for (int level = 0; level < 4; ++level) {
    nested = BuildContainer(ContainerFormat::Zip, {FileMember("deeper.zip", nested)});
  }
  std::vector<BuiltMember> tar = {
      FileMember("../evil.trd", members_[1].bytes),
      FileMember("/abs/ALPHA.$Z", members_[0].bytes),
      LinkMember("link.trd", "/etc/passwd"),
      FileMember("huge.trd", std::vector<uint8_t>((uint64_t{17} << 20), 0)),
      FileMember("ALPHA.$Z", members_[0].bytes),
      FileMember("deep.zip", nested),
  };
  WriteBytes(directory_.File("traps.tar.gz"), BuildContainer(ContainerFormat::TarGzip, tar));
  const RunResult result = Scan({"--json", "out.json", "traps.tar.gz"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find('\n') + 1),
            "traps.tar.gz/ALPHA.$Z: ALPHA: 1 volume, 2 entries, 2 good, 0 failed\n");
  const struct {
    std::string line;
    std::string json;
  } cases[] = {
      {"traps.tar.gz/../evil.trd: a member path that leads out of its folder; skipped",
       "\"reason\": \"unsafe_path\""},
      {"traps.tar.gz//abs/ALPHA.$Z: a member path that leads out of its folder; skipped", ""},
      {"traps.tar.gz/link.trd: a link inside the container; never followed",
       "\"reason\": \"link\""},
      {"traps.tar.gz/huge.trd: larger than a .trd image can be (1048576 bytes); skipped unread",
       "\"reason\": \"too_large\""},
      {"traps.tar.gz/deep.zip/deeper.zip/deeper.zip/deeper.zip: a container inside 4 others; not "
       "opened",
       "\"reason\": \"too_deep\""},
  };
  const std::vector<uint8_t> jsonBytes = ReadBytes(directory_.File("out.json"));
  const std::string json(jsonBytes.begin(), jsonBytes.end());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NE(result.standardError.find("morvex-scan: " + c.line + "\n"), std::string::npos)
        << result.standardError;
    if (!c.json.empty()) {
      EXPECT_NE(json.find(c.json), std::string::npos) << json;
    }
  }
}

TEST_F(ContainerCollection, AnEncryptedMemberIsNamedAndSkipped) {
  // A zip member of the traditional encryption, written by hand: the flag says so, and its
  // data are never read.
  std::vector<uint8_t> zip = BuildContainer(
      ContainerFormat::Zip,
      {FileMember("secret.trd", members_[1].bytes), FileMember("ALPHA.$Z", members_[0].bytes)});
  ASSERT_FALSE(zip.empty());
  // Bit 0 of the flags, in the local header (offset 6) and in the central one (offset 8).
  zip[6] |= 1;
  for (std::size_t at = 0; at + 4 < zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2 &&
        zip[at + 46] == 's') {
      zip[at + 8] |= 1;
    }
  }
  WriteBytes(directory_.File("locked.zip"), zip);
  const RunResult result = Scan({"locked.zip"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find("morvex-scan: locked.zip/secret.trd: an encrypted member; "
                                      "skipped\n"),
            std::string::npos)
      << result.standardError;
  EXPECT_NE(result.standardOutput.find("locked.zip/ALPHA.$Z: ALPHA: 1 volume"), std::string::npos)
      << result.standardOutput;
}

// morvex-image takes the members of a container as the same files given loose.
TEST_F(ContainerCollection, MorvexImageTakesTheMembersOfAContainerAsTheFilesLoose) {
  WriteBytes(directory_.File("coll.zip"),
             BuildContainer(ContainerFormat::Zip, Built(members_, false)));
  std::vector<std::string> loose = {"--as-is", directory_.File("loose.scl")};
  for (const Member& member : members_) {
    if (member.path != "readme.txt") loose.push_back(member.path);
  }
  Run("morvex-image", loose, LooseFolder());
  Run("morvex-image", {"--as-is", "zipped.scl", "coll.zip"}, directory_.path());
  const std::vector<uint8_t> expected = ReadBytes(directory_.File("loose.scl"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadBytes(directory_.File("zipped.scl")), expected);
  // Without --as-is an archive in a container is named and left out.
  const RunResult result = RunProgram("morvex-image", {"plain.scl", "coll.zip"}, directory_.path());
  EXPECT_NE(result.standardError.find("coll.zip/" + kGamesUtf8 +
                                      "/ALPHA.$Z: an archive inside a container goes on as it "
                                      "is, with --as-is; left out"),
            std::string::npos)
      << result.standardError;
}

// morvex-pack packs the file members of a container as the same files given loose.
TEST_F(ContainerCollection, MorvexPackPacksTheMembersOfAContainerAsTheFilesLoose) {
  WriteBytes(directory_.File("coll.tar.xz"),
             BuildContainer(ContainerFormat::TarXz, Built(members_, false)));
  ASSERT_TRUE(MakeDirectory(directory_.File("a")));
  ASSERT_TRUE(MakeDirectory(directory_.File("b")));
  std::vector<std::string> loose = {"GAMES"};
  for (const Member& member : members_) loose.push_back(LooseFolder() + "/" + member.path);
  Run("morvex-pack", loose, directory_.File("a"));
  Run("morvex-pack", {"GAMES", "../coll.tar.xz"}, directory_.File("b"));
  const std::vector<std::string> names = ListDirectory(directory_.File("a"));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(ListDirectory(directory_.File("b")), names);
  for (const std::string& name : names) {
    EXPECT_EQ(ReadBytes(directory_.File("b/" + name)), ReadBytes(directory_.File("a/" + name)))
        << name;
  }
}

// The kinds that outside tools write: each test is skipped where its tool is missing.
void SkipWithout(const char* tool) {
  if (tool[0] == '\0') GTEST_SKIP() << "the tool that writes this kind is not installed";
}

TEST_F(ContainerCollection, SevenZipArchiveOf7zipGivesTheLooseLines) {
  SkipWithout(MORVEX_7ZIP);
  Run(MORVEX_7ZIP, {"a", "-bd", "-bso0", directory_.File("by7z.7z"), "."}, LooseFolder());
  const RunResult result = Scan({"by7z.7z"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(Lines(result.standardOutput, "by7z.7z/"), expected_);
}

TEST_F(ContainerCollection, IsoOfXorrisoGivesTheLooseLines) {
  SkipWithout(MORVEX_XORRISO);
  Run(MORVEX_XORRISO,
      {"-as", "mkisofs", "-R", "-J", "-quiet", "-o", directory_.File("byxorriso.iso"), "."},
      LooseFolder());
  const RunResult result = Scan({"byxorriso.iso"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(Lines(result.standardOutput, "byxorriso.iso/"), expected_);
}

TEST_F(ContainerCollection, CabinetOfGcabGivesTheLooseLines) {
  SkipWithout(MORVEX_GCAB);
  std::vector<std::string> arguments = {"-c", directory_.File("bygcab.cab")};
  for (const Member& member : members_) arguments.push_back(member.path);
  Run(MORVEX_GCAB, arguments, LooseFolder());
  const RunResult result = Scan({"bygcab.cab"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(Lines(result.standardOutput, "bygcab.cab/"), expected_);
}

TEST_F(ContainerCollection, LhaArchiveOfJlhaGivesTheLooseLines) {
  SkipWithout(MORVEX_LHA);
  // jlha writes no Cyrillic names: the games folder goes in under an ASCII name here.
  std::vector<std::string> arguments = {"a", directory_.File("bylha.lzh")};
  for (const Member& member : members_) {
    if (member.path.find(kGamesUtf8) == std::string::npos) arguments.push_back(member.path);
  }
  Run(MORVEX_LHA, arguments, LooseFolder());
  const RunResult result = Scan({"bylha.lzh"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  std::string expected;
  for (std::size_t begin = 0; begin < expected_.size();) {
    const std::size_t end = expected_.find('\n', begin) + 1;
    const std::string line = expected_.substr(begin, end - begin);
    if (line.find(kGamesUtf8) == std::string::npos && line.find(" archives") == std::string::npos) {
      expected += line;
    }
    begin = end;
  }
  const std::string lines = Lines(result.standardOutput, "bylha.lzh/");
  EXPECT_EQ(lines.substr(0, expected.size()), expected);
}

TEST(RarWriter, ItsArchivesAreReadBackByUnar) {
  if (MORVEX_LSAR[0] == '\0') GTEST_SKIP() << "lsar (Debian's unar) is not installed";
  TemporaryDirectory directory;
  WriteBytes(directory.File("t.rar"), RarArchive({{"a/ALPHA.$Z", SampleBytes(3000, 1), false},
                                                  {"b.trd", SampleBytes(100, 2), true}}));
  const RunResult result = RunProgram(MORVEX_LSAR, {"-t", "t.rar"}, directory.path());
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
  EXPECT_NE(result.standardOutput.find("a/ALPHA.$Z"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("b.trd"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("2 passed, 0 failed"), std::string::npos)
      << result.standardOutput;
}

}  // namespace
}  // namespace morvex::testing
