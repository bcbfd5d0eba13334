// image_run_test.cc: whole runs of morvex-image over in-memory files: every kind of input into
// both formats, read back by the readers; archive entries as morvex extracts them; bad entries
// and inputs reported and left out; limits, an existing output and a failing write leaving no
// file behind; the disk label; duplicate and unusable names.
#include "image/image_run.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_command_line.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/tape_builder.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

using testing::FindFile;

struct ImageRun {
  int status = -1;
  std::string console;
  std::string errors;
  std::vector<MemoryFile> files;
  long liveBlocks = 0;
};

struct ImageRunOptions {
  long allocationsUntilRefusal = -1;
  long writeBytesUntilFailure = -1;
  long readBytesUntilFailure = -1;
};

ImageRun RunImage(const std::vector<std::string>& arguments, std::vector<MemoryFile> files,
                  const ImageRunOptions& options = {}) {
  ImageRun run;
  run.files = std::move(files);
  MemoryHost host;
  host.memoryFiles = &run.files;
  host.console = &run.console;
  host.errors = &run.errors;
  host.allocationsUntilRefusal = options.allocationsUntilRefusal;
  host.writeBytesUntilFailure = options.writeBytesUntilFailure;
  host.readBytesUntilFailure = options.readBytesUntilFailure;
  std::vector<std::string> copies{"morvex-image"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  run.status = RunMorvexImage(host, static_cast<int>(copies.size()), argv.data());
  run.liveBlocks = host.liveBlocks;
  EXPECT_EQ(host.openFiles, 0) << "the run left files open";
  return run;
}

TrdosFile MakeFile(const std::string& name, uint8_t type, uint16_t start, uint16_t length,
                   const std::vector<uint8_t>& content) {
  TrdosFile file;
  for (std::size_t i = 0; i < kTrdosNameSize; ++i) file.name[i] = i < name.size() ? name[i] : ' ';
  file.type = type;
  file.start = start;
  file.length = length;
  file.sectors = static_cast<uint8_t>((content.size() + 255) / 256);
  file.data = content;
  file.data.resize(file.sectors * 256u, 0);
  return file;
}

// What morvex extracts from StoredEntry or ImplodedEntry of `content` (whole sectors, so that
// no byte after the content depends on the decoder's last match).
TrdosFile EntryFile(const std::string& name, uint8_t type, const std::vector<uint8_t>& content) {
  const auto size = static_cast<uint16_t>(content.size());
  return MakeFile(name, type, type == 'B' ? size - 4 : 32768, size, content);
}

MemoryFile HobetaInput(const std::string& fileName, const TrdosFile& file) {
  testing::HobetaFile hobeta;
  hobeta.name = std::string(file.name.begin(), file.name.end());
  hobeta.type = file.type;
  hobeta.start = file.start;
  hobeta.length = file.length;
  hobeta.sectors = file.sectors;
  hobeta.data = file.data;
  return MemoryFile{fileName, testing::HobetaBytes(hobeta), false};
}

// An .scl container of `files`, names beginning with byte 0 or 1 (which the writer refuses) put
// in its catalogue afterwards, as another program may have written them, the sum made again.
MemoryFile SclInput(const std::string& fileName, const std::vector<TrdosFile>& files) {
  MemoryFile input{fileName, {}, false};
  std::vector<TrdosFile> named = files;
  for (TrdosFile& file : named) {
    if (NameReadsAsMark(file)) file.name[0] = '_';
  }
  EXPECT_EQ(BuildSclContainer(named, input.bytes), kSclWritten);
  for (std::size_t i = 0; i < files.size(); ++i) input.bytes[9 + 14 * i] = files[i].name[0];
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 < input.bytes.size(); ++i) sum += input.bytes[i];
  for (std::size_t i = 0; i < 4; ++i) {
    input.bytes[input.bytes.size() - 4 + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  return input;
}

MemoryFile TrdInput(const std::string& fileName, const std::vector<TrdosFile>& files) {
  MemoryFile input{fileName, {}, false};
  std::array<uint8_t, 8> label;
  label.fill(' ');
  EXPECT_EQ(BuildTrdImage(files, label, input.bytes), kTrdWritten);
  return input;
}

std::vector<MemoryFile> ArchiveInput(const std::string& baseName,
                                     const std::vector<testing::Entry>& entries,
                                     const std::string& ownName = "ARCHIVE") {
  return testing::ToMemoryFiles(
      testing::SingleArchive(baseName, testing::StreamBytes(entries), ownName));
}

std::vector<MemoryFile> Join(std::vector<std::vector<MemoryFile>> groups) {
  std::vector<MemoryFile> all;
  for (std::vector<MemoryFile>& group : groups) {
    for (MemoryFile& file : group) all.push_back(std::move(file));
  }
  return all;
}

struct ImageRead {
  bool ok = false;
  std::vector<TrdosFile> files;
  TrdDiskInfo info;
};

// The files of the output `name` after a run, read back by the reader of its format.
ImageRead ReadOutput(const ImageRun& run, const std::string& name) {
  ImageRead read;
  const MemoryFile* output = FindFile(run.files, name);
  if (output == nullptr) return read;
  const std::vector<uint8_t> bytes(output->bytes);  // a heap copy of exactly its size
  const bool scl = HasExtension(name.c_str(), ".scl");
  read.ok = (scl ? ReadSclContainer(bytes.data(), bytes.size(), read.files)
                 : ReadTrdImage(bytes.data(), bytes.size(), read.files, read.info)) == kTrdosOk;
  return read;
}

void ExpectSameFiles(const std::vector<TrdosFile>& actual, const std::vector<TrdosFile>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(actual[i].name.begin(), actual[i].name.end()),
              std::string(expected[i].name.begin(), expected[i].name.end()));
    EXPECT_EQ(actual[i].type, expected[i].type);
    EXPECT_EQ(actual[i].start, expected[i].start);
    EXPECT_EQ(actual[i].length, expected[i].length);
    EXPECT_EQ(actual[i].sectors, expected[i].sectors);
    EXPECT_EQ(actual[i].data, expected[i].data);
  }
}

bool NoTemporaryLeft(const ImageRun& run, const std::string& output) {
  for (const MemoryFile& file : run.files) {
    if (file.name.rfind(output + ".tmp", 0) == 0) return false;
  }
  return true;
}

// Every kind of input, in order: an archive of a stored, a binary imploded and a text imploded
// entry; a Hobeta file; an .scl container; a .trd image.
struct Inputs {
  std::vector<MemoryFile> files;
  std::vector<std::string> names;
  std::vector<TrdosFile> expected;
};
Inputs EveryKindOfInput() {
  const std::vector<uint8_t> code = testing::SampleBytes(1000, 1);
  std::vector<uint8_t> screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i / 300);
  std::string text;
  while (text.size() < 5632) text += "10 PRINT \"HELLO, WORLD\": GO TO 10\n";
  text.resize(5632);
  const std::vector<uint8_t> textBytes(text.begin(), text.end());
  const TrdosFile loose = MakeFile("loose", 'C', 40000, 300, testing::SampleBytes(300, 2));
  const TrdosFile fromScl1 = MakeFile("boot", 'B', 296, 300, testing::SampleBytes(300, 3));
  const TrdosFile fromScl2 = MakeFile("nosec", 'C', 0, 0, {});
  const TrdosFile fromTrd = MakeFile("data", '#', 1, 2, testing::SampleBytes(513, 4));

  Inputs inputs;
  inputs.files = Join({ArchiveInput("GAMES",
                                    {testing::StoredEntry("code", 'C', code),
                                     testing::ImplodedEntry("screen", 'C', 0, screen),
                                     testing::ImplodedEntry("notes", 'T', 1, textBytes)},
                                    "GAMES"),
                       {HobetaInput("loose.$C", loose), SclInput("more.scl", {fromScl1, fromScl2}),
                        TrdInput("old.trd", {fromTrd})}});
  inputs.names = {"GAMES", "loose.$C", "more.scl", "old.trd"};
  inputs.expected = {MakeFile("code", 'C', 32768, 1000, code),
                     EntryFile("screen", 'C', screen),
                     EntryFile("notes", 'T', textBytes),
                     loose,
                     fromScl1,
                     fromScl2,
                     fromTrd};
  return inputs;
}

// The label of the one .trd input among `inputs`.
std::string TrdLabelOfInputs(const Inputs& inputs) {
  for (const MemoryFile& file : inputs.files) {
    if (file.name.size() < 4 || file.name.substr(file.name.size() - 4) != ".trd") continue;
    std::vector<TrdosFile> files;
    TrdDiskInfo info;
    if (ReadTrdImage(file.bytes.data(), file.bytes.size(), files, info) != kTrdosOk) break;
    return std::string(info.label.begin(), info.label.end());
  }
  return "";
}

TEST(ImageRun, WritesEveryKindOfInputIntoATrdImage) {
  const Inputs inputs = EveryKindOfInput();
  std::vector<std::string> arguments{"disk.trd"};
  arguments.insert(arguments.end(), inputs.names.begin(), inputs.names.end());
  const ImageRun run = RunImage(arguments, inputs.files);
  EXPECT_EQ(run.status, kImageComplete);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.console, "");
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, inputs.expected);
  // The .trd input's label comes before the archive's own name.
  EXPECT_EQ(std::string(read.info.label.begin(), read.info.label.end()), TrdLabelOfInputs(inputs));
  EXPECT_EQ(read.info.fileCount, 7);
  EXPECT_EQ(read.info.freeSectors, 2544 - (4 + 27 + 22 + 2 + 2 + 0 + 3));
  EXPECT_TRUE(NoTemporaryLeft(run, "disk.trd"));
  EXPECT_EQ(run.liveBlocks, 0);
}

TEST(ImageRun, WritesEveryKindOfInputIntoAnSclContainer) {
  const Inputs inputs = EveryKindOfInput();
  std::vector<std::string> arguments{"DISK.SCL"};
  arguments.insert(arguments.end(), inputs.names.begin(), inputs.names.end());
  const ImageRun run = RunImage(arguments, inputs.files);
  EXPECT_EQ(run.status, kImageComplete);
  EXPECT_EQ(run.errors, "");
  const ImageRead read = ReadOutput(run, "DISK.SCL");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, inputs.expected);
}

TEST(ImageRun, ArchiveEntriesGoInAsMorvexExtractsThem) {
  // A last sector only partly filled: what lies after the content is whatever morvex writes.
  std::vector<uint8_t> repeated(3000);
  for (std::size_t i = 0; i < repeated.size(); ++i) repeated[i] = static_cast<uint8_t>(i % 7);
  const std::vector<MemoryFile> archive =
      ArchiveInput("GAMES", {testing::StoredEntry("plain", 'B', testing::SampleBytes(700, 5)),
                             testing::ImplodedEntry("packed", 'C', 0, repeated),
                             testing::ImplodedEntry("text", 'T', 1, std::vector<uint8_t>(333, 'a')),
                             testing::StoredEntry("empty", 'C', {})});
  const testing::MemoryRun extracted = testing::RunInMemory({"GAMES"}, archive);
  ASSERT_EQ(extracted.exitStatus, 0) << extracted.console;
  std::vector<MemoryFile> hobetaFiles;
  std::vector<std::string> arguments{"loose.trd"};
  for (const char* name : {"plain.$B", "packed.$C", "text.$T", "empty.$C"}) {
    const MemoryFile* file = FindFile(extracted.files, name);
    ASSERT_NE(file, nullptr) << name;
    hobetaFiles.push_back(*file);
    arguments.push_back(name);
  }
  const ImageRun fromHobeta = RunImage(arguments, hobetaFiles);
  const ImageRun fromArchive = RunImage({"--label", "ARCHIVE", "archive.trd", "GAMES"}, archive);
  ASSERT_EQ(fromHobeta.status, kImageComplete) << fromHobeta.errors;
  ASSERT_EQ(fromArchive.status, kImageComplete) << fromArchive.errors;
  std::vector<uint8_t> loose = FindFile(fromHobeta.files, "loose.trd")->bytes;
  const std::vector<uint8_t>& direct = FindFile(fromArchive.files, "archive.trd")->bytes;
  // The same but for the label, which no Hobeta file carries.
  std::copy(direct.begin() + 0x8F5, direct.begin() + 0x8FD, loose.begin() + 0x8F5);
  EXPECT_TRUE(loose == direct);
}

TEST(ImageRun, BadEntriesAreReportedByNameAndLeftOut) {
  testing::Entry badCrc = testing::StoredEntry("badcrc", 'C', testing::SampleBytes(100, 6));
  badCrc.header.crc ^= 1;
  testing::Entry unknown = testing::StoredEntry("method1", 'C', testing::SampleBytes(10, 7));
  unknown.header.method = 1;
  testing::Entry damaged = testing::ImplodedEntry("damaged", 'C', 0, testing::SampleBytes(900, 8));
  damaged.data[damaged.data.size() / 2] ^= 0x10;
  const std::vector<uint8_t> good = testing::SampleBytes(256, 9);
  const ImageRun run = RunImage(
      {"disk.trd", "GAMES.$Z"},
      ArchiveInput("GAMES", {badCrc, testing::StoredEntry("good", 'C', good), unknown, damaged}));
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: GAMES.$Z: \"badcrc.C\": fails its CRC check; left out\n"
            "morvex-image: GAMES.$Z: \"method1.C\": unknown compression method 1; left out\n"
            "morvex-image: GAMES.$Z: \"damaged.C\": fails its CRC check; left out\n"
            "morvex-image: wrote disk.trd without the 3 items left out above\n");
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {EntryFile("good", 'C', good)});
}

TEST(ImageRun, TruncatedArchiveKeepsTheEntriesBeforeTheBreak) {
  const std::vector<uint8_t> first = testing::SampleBytes(300, 10);
  std::vector<uint8_t> stream =
      testing::StreamBytes({testing::StoredEntry("first", 'C', first),
                            testing::StoredEntry("second", 'C', testing::SampleBytes(300, 11))});
  stream.resize(stream.size() - 1);
  const ImageRun run = RunImage({"disk.scl", "GAMES"},
                                testing::ToMemoryFiles(testing::SingleArchive("GAMES", stream)));
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: GAMES.$Z: unexpected archive end; the rest of the archive is left out\n"
            "morvex-image: wrote disk.scl without the 1 item left out above\n");
  const ImageRead read = ReadOutput(run, "disk.scl");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {EntryFile("first", 'C', first)});
}

TEST(ImageRun, UnreadableInputsAreReportedAndTheRestWritten) {
  const TrdosFile good = MakeFile("good", 'C', 0, 10, testing::SampleBytes(10, 12));
  MemoryFile badHobeta = HobetaInput("bad.$C", good);
  badHobeta.bytes[15] ^= 1;  // the checksum
  MemoryFile badScl = SclInput("bad.scl", {good});
  badScl.bytes.resize(8 + 1 + 10);  // cut inside its catalogue
  const MemoryFile shortTrd{"short.trd", std::vector<uint8_t>(1000), false};
  const MemoryFile hugeHobeta{"huge", std::vector<uint8_t>(17 + 256 * 256), false};
  const MemoryFile notArchive = HobetaInput("other.$Z", good);
  const ImageRun run =
      RunImage({"disk.trd", "missing", "missing.scl", "bad.$C", "bad.scl", "short.trd", "huge",
                "other.$Z", "GAMES.$Z3", "good.$C"},
               {badHobeta, badScl, shortTrd, hugeHobeta, notArchive, HobetaInput("good.$C", good)});
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: can't open missing: no such file, nor an archive missing.$Z or "
            "missing.$Z0\n"
            "morvex-image: can't open missing.scl\n"
            "morvex-image: bad.$C: damaged Hobeta header: its checksum does not match "
            "(--ignore-checksum takes it); left out\n"
            "morvex-image: bad.scl: truncated .scl container: it ends inside its catalogue; left "
            "out\n"
            "morvex-image: short.trd: not a TR-DOS disk image: it ends before its catalogue "
            "(track 0, sectors 1 to 9); left out\n"
            "morvex-image: huge: not a Hobeta file (its first 17 bytes are no Hobeta header that "
            "agrees with its size), nor a tape, image or archive; raw data go into an archive "
            "with morvex-pack; left out\n"
            "morvex-image: other.$Z: not a Kelpa archive; nothing from it goes in\n"
            "morvex-image: can't open archive GAMES.$Z0\n"
            "morvex-image: wrote disk.trd without the 8 items left out above\n");
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {good});
  EXPECT_EQ(std::string(read.info.label.begin(), read.info.label.end()), "        ");
}

TEST(ImageRun, LimitsAreClearErrorsAndLeaveNoOutput) {
  // Names of their own, so that no duplicate warning comes in between.
  auto numbered = [](const std::string& prefix, int count) {
    std::vector<TrdosFile> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(MakeFile(prefix + std::to_string(i), 'C', 0, 256, {static_cast<uint8_t>(i)}));
    }
    return files;
  };
  std::vector<MemoryFile> inputs = {
      SclInput("a.scl", numbered("a", 128)), SclInput("b.scl", numbered("b", 128)),
      HobetaInput("one.$C", numbered("one", 1)[0]),
      HobetaInput("rest",
                  MakeFile("rest", 'C', 0, 249 * 256, testing::SampleBytes(249 * 256, 20)))};
  for (int i = 0; i < 10; ++i) {
    const std::string name = "full" + std::to_string(i);
    inputs.push_back(
        HobetaInput(name, MakeFile(name, 'C', 0, 65280, testing::SampleBytes(65280, i))));
  }
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"disk.trd", "a.scl", "one.$C"},
       "morvex-image: \"one0.C\" from one.$C would be file 129: a .trd disk holds 128 files at "
       "most\n"},
      {{"disk.scl", "a.scl", "b.scl"},
       "morvex-image: \"b127.C\" from b.scl would be file 256: an .scl container holds 255 "
       "files at most\n"},
      // ten files of 255 sectors: 2550
      {{"disk.trd", "full0", "full1", "full2", "full3", "full4", "full5", "full6", "full7", "full8",
        "full9"},
       "morvex-image: \"full9.C\" from full9 brings the files to 2550 sectors: a .trd disk has "
       "2544 free\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const ImageRun run = RunImage(c.arguments, inputs);
    EXPECT_EQ(run.status, kImageNotWritten);
    EXPECT_EQ(run.errors, std::string(c.error) + "morvex-image: nothing written\n");
    EXPECT_EQ(FindFile(run.files, c.arguments[0]), nullptr);
    EXPECT_TRUE(NoTemporaryLeft(run, c.arguments[0]));
  }
  // At the limits themselves the image is written.
  EXPECT_EQ(RunImage({"disk.trd", "a.scl"}, inputs).status, kImageComplete);
  EXPECT_EQ(RunImage({"disk.trd", "full0", "full1", "full2", "full3", "full4", "full5", "full6",
                      "full7", "full8", "rest"},
                     inputs)
                .status,
            kImageComplete);  // 9 x 255 + 249 = 2544 sectors
}

TEST(ImageRun, ExistingOutputIsReplacedOnlyWithForce) {
  const TrdosFile file = MakeFile("f", 'C', 0, 256, testing::SampleBytes(256, 15));
  const std::vector<MemoryFile> inputs = {HobetaInput("f.$C", file),
                                          MemoryFile{"disk.scl", {'o', 'l', 'd'}, false}};
  const ImageRun kept = RunImage({"disk.scl", "f.$C"}, inputs);
  EXPECT_EQ(kept.status, kImageNotWritten);
  EXPECT_EQ(kept.errors, "morvex-image: disk.scl exists; -f replaces it\n");
  EXPECT_EQ(FindFile(kept.files, "disk.scl")->bytes, (std::vector<uint8_t>{'o', 'l', 'd'}));

  const ImageRun replaced = RunImage({"-f", "disk.scl", "f.$C"}, inputs);
  EXPECT_EQ(replaced.status, kImageComplete);
  const ImageRead read = ReadOutput(replaced, "disk.scl");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {file});
  EXPECT_TRUE(NoTemporaryLeft(replaced, "disk.scl"));
}

TEST(ImageRun, TemporaryNameStepsAsideFromFilesInTheWay) {
  const TrdosFile file = MakeFile("f", 'C', 0, 256, testing::SampleBytes(256, 16));
  const ImageRun run = RunImage({"disk.scl", "f.$C"},
                                {HobetaInput("f.$C", file), MemoryFile{"disk.scl.tmp", {1}, false},
                                 MemoryFile{"disk.scl.tmp1", {2}, false}});
  EXPECT_EQ(run.status, kImageComplete);
  EXPECT_EQ(FindFile(run.files, "disk.scl.tmp")->bytes, std::vector<uint8_t>{1});
  EXPECT_EQ(FindFile(run.files, "disk.scl.tmp1")->bytes, std::vector<uint8_t>{2});
  EXPECT_EQ(FindFile(run.files, "disk.scl.tmp2"), nullptr);
  EXPECT_TRUE(ReadOutput(run, "disk.scl").ok);
}

TEST(ImageRun, FailedWriteLeavesNoFile) {
  const TrdosFile file = MakeFile("f", 'C', 0, 256, testing::SampleBytes(256, 17));
  for (long budget : {0L, 1000L, 655359L}) {
    SCOPED_TRACE(budget);
    ImageRunOptions options;
    options.writeBytesUntilFailure = budget;
    const ImageRun run = RunImage({"disk.trd", "f.$C"}, {HobetaInput("f.$C", file)}, options);
    EXPECT_EQ(run.status, kImageNotWritten);
    EXPECT_EQ(run.errors,
              "morvex-image: can't write disk.trd.tmp (is the disk full?); nothing written\n");
    EXPECT_EQ(FindFile(run.files, "disk.trd"), nullptr);
    EXPECT_TRUE(NoTemporaryLeft(run, "disk.trd"));
  }
}

TEST(ImageRun, LabelComesFromTheOptionElseTheFirstArchive) {
  const std::vector<MemoryFile> inputs =
      Join({ArchiveInput("ONE", {testing::StoredEntry("a", 'C', {1})}, "FIRST"),
            ArchiveInput("TWO", {testing::StoredEntry("b", 'C', {2})}, "SECOND\x01"),
            {HobetaInput("c.$C", MakeFile("c", 'C', 0, 1, {3}))}});
  struct Case {
    std::vector<std::string> arguments;
    const char* label;
  };
  const Case cases[] = {
      {{"disk.trd", "ONE", "TWO"}, "FIRST   "},
      {{"disk.trd", "c.$C", "TWO", "ONE"}, "SECOND? "},  // unprintable bytes show as '?'
      {{"--label", "MY DISK", "disk.trd", "ONE"}, "MY DISK "},
      {{"--label=", "disk.trd", "ONE"}, "        "},
      {{"disk.trd", "c.$C"}, "        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ImageRun run = RunImage(c.arguments, inputs);
    EXPECT_EQ(run.status, kImageComplete) << run.errors;
    const ImageRead read = ReadOutput(run, "disk.trd");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(std::string(read.info.label.begin(), read.info.label.end()), c.label);
  }
  const ImageRun scl = RunImage({"--label", "X", "disk.scl", "ONE"}, inputs);
  EXPECT_EQ(scl.status, kImageComplete);
  EXPECT_EQ(scl.errors,
            "morvex-image: warning: an .scl container has no label; --label is ignored\n");
}

TEST(ImageRun, DuplicateNamesAreKeptWithAWarning) {
  const TrdosFile first = MakeFile("boot", 'B', 1, 1, {1});
  const TrdosFile second = MakeFile("boot", 'B', 2, 2, {2});
  const TrdosFile otherType = MakeFile("boot", 'C', 3, 3, {3});
  const ImageRun run =
      RunImage({"disk.trd", "1.$B", "x.scl"},
               {HobetaInput("1.$B", first), SclInput("x.scl", {otherType, second})});
  EXPECT_EQ(run.status, kImageComplete);
  EXPECT_EQ(run.errors,
            "morvex-image: warning: \"boot.B\" from x.scl has the name and type of the one from "
            "1.$B; both are kept, and TR-DOS finds the first\n");
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {first, otherType, second});
}

TEST(ImageRun, NamesThatTrdosReadsAsMarkersAreLeftOut) {
  const TrdosFile end = MakeFile(std::string("\0abc", 4), 'C', 0, 1, {1});
  const TrdosFile deleted = MakeFile("\x01xyz", 'C', 0, 1, {2});
  const TrdosFile good = MakeFile("good", 'C', 0, 1, {3});
  const ImageRun run = RunImage({"disk.trd", "x.scl"}, {SclInput("x.scl", {end, good, deleted})});
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: x.scl: \"?abc.C\": a name that begins with byte 0 reads as the end of "
            "the catalogue; left out\n"
            "morvex-image: wrote disk.trd without the 1 item left out above\n");
  // The .scl reader passes over the deleted file itself; the one that begins with 0 is refused.
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {good});
}

TEST(ImageRun, VerboseNamesEveryFile) {
  const ImageRun run = RunImage(
      {"-v", "disk.trd", "GAMES"},
      ArchiveInput("GAMES", {testing::StoredEntry("one", 'C', testing::SampleBytes(10, 18)),
                             testing::StoredEntry("two", 'B', testing::SampleBytes(600, 19))}));
  EXPECT_EQ(run.status, kImageComplete);
  // Reports, on standard output.
  EXPECT_EQ(run.console,
            "morvex-image: \"one.C\" from GAMES: 1 sector\n"
            "morvex-image: \"two.B\" from GAMES: 3 sectors\n"
            "morvex-image: wrote disk.trd: 2 files, 4 sectors, 2540 free\n");
  EXPECT_EQ(run.errors, "");
}

TEST(ImageRun, NoMemoryForAnArchiveIsReported) {
  ImageRunOptions options;
  options.allocationsUntilRefusal = 1;  // the input buffer, not the output buffer
  const ImageRun run =
      RunImage({"disk.trd", "GAMES", "f.$C"},
               Join({ArchiveInput("GAMES", {testing::StoredEntry("one", 'C', {1})}),
                     {HobetaInput("f.$C", MakeFile("f", 'C', 0, 1, {1}))}}),
               options);
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: GAMES: insufficient memory; left out\n"
            "morvex-image: wrote disk.trd without the 1 item left out above\n");
  EXPECT_EQ(run.liveBlocks, 0);
}

TEST(ImageRun, CommandLineErrorsShowTheUsageAndHelpGoesToStandardOutput) {
  const ImageRun bad = RunImage({"disk.img", "GAMES"}, {});
  EXPECT_EQ(bad.status, kImageNotWritten);
  EXPECT_EQ(bad.errors.rfind("morvex-image: the output disk.img must end in .scl or .trd\n\n"
                             "Usage: morvex-image [options] OUTPUT.scl|OUTPUT.trd INPUT...\n",
                             0),
            0u);
  EXPECT_EQ(bad.console, "");
  const ImageRun help = RunImage({"--help"}, {});
  EXPECT_EQ(help.status, kImageComplete);
  EXPECT_EQ(help.errors, "");
  EXPECT_EQ(help.console.rfind("Usage: morvex-image [options]", 0), 0u);
}

// `prefix` and the digits of `number`, appended in place (GCC 12 warns wrongly about the overlap
// of a concatenation here).
std::string Numbered(std::string prefix, int number) {
  prefix += std::to_string(number);
  return prefix;
}

// An archive of many entries that each bring a file: the run stops at the file that passes the
// format's limit, having read no further (the read budget would run out long before the end),
// says so first and summarises the duplicate names after the first few.
TEST(ImageRun, LimitStopsTheRunAtTheFileThatPassesIt) {
  std::vector<testing::Entry> entries(26000, testing::StoredEntry("E", 'C', {}));
  const std::vector<MemoryFile> inputs =
      testing::ToMemoryFiles(testing::VolumeSet("BIG", testing::StreamBytes(entries)));
  ASSERT_EQ(inputs.size(), 9u);
  ImageRunOptions options;
  options.readBytesUntilFailure = 17 + 200 * 22;
  const ImageRun run = RunImage({"disk.trd", "BIG", "more.$C"}, inputs, options);
  EXPECT_EQ(run.status, kImageNotWritten);
  const std::string duplicate =
      "morvex-image: warning: \"E.C\" from BIG has the name and type of the one from BIG; both "
      "are kept, and TR-DOS finds the first\n";
  EXPECT_EQ(run.errors,
            "morvex-image: \"E.C\" from BIG would be file 129: a .trd disk holds 128 files at "
            "most\n" +
                duplicate + duplicate + duplicate +
                "morvex-image: warning: 124 more files have the name and type of one before; all "
                "kept\n"
                "morvex-image: nothing written\n");
  EXPECT_EQ(FindFile(run.files, "disk.trd"), nullptr);
  EXPECT_TRUE(NoTemporaryLeft(run, "disk.trd"));
  EXPECT_EQ(run.liveBlocks, 0);
  // The sector limit the same way: the tenth file of 255 sectors passes 2544.
  std::vector<MemoryFile> full;
  for (int i = 0; i < 12; ++i) {
    const std::string name = Numbered("f", i);
    full.push_back(
        HobetaInput(name + ".$C", MakeFile(name, 'C', 0, 65280, testing::SampleBytes(65280, i))));
  }
  std::vector<std::string> arguments = {"disk.trd"};
  for (const MemoryFile& file : full) arguments.push_back(file.name);
  const ImageRun sectors = RunImage(arguments, full);
  EXPECT_EQ(sectors.errors,
            "morvex-image: \"f9.C\" from f9.$C brings the files to 2550 sectors: a .trd disk "
            "has 2544 free\n"
            "morvex-image: nothing written\n");
}

TEST(ImageRun, AnSclOfMoreSectorsThanADiskIsReadAndOnlyItsTrdRefused) {
  // Ten files of 255 sectors: 2550, more than a standard disk's 2544.
  std::vector<TrdosFile> files;
  for (int i = 0; i < 10; ++i) {
    const std::string name = Numbered("g", i);
    files.push_back(MakeFile(name, 'C', 0, 65280, testing::SampleBytes(65280, 110 + i)));
  }
  const MemoryFile big = SclInput("big.scl", files);
  const ImageRun trd = RunImage({"disk.trd", "big.scl"}, {big});
  EXPECT_EQ(trd.status, kImageNotWritten);
  EXPECT_EQ(trd.errors,
            "morvex-image: \"g9.C\" from big.scl brings the files to 2550 sectors: a .trd disk "
            "has 2544 free\n"
            "morvex-image: nothing written\n");
  // Read whole: listed, copied to another .scl, its files written out.
  const ImageRun list = RunImage({"-l", "big.scl"}, {big});
  EXPECT_EQ(list.status, kImageComplete) << list.errors;
  EXPECT_NE(list.console.find("big.scl: an .scl container, 10 files\n"), std::string::npos);
  const ImageRun scl = RunImage({"copy.scl", "big.scl"}, {big});
  EXPECT_EQ(scl.status, kImageComplete) << scl.errors;
  const ImageRead read = ReadOutput(scl, "copy.scl");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, files);
}

TEST(ImageRun, NothingIsWrittenWhenNoInputGaveAFile) {
  const ImageRun run = RunImage({"r.trd", "nosuch"}, {});
  EXPECT_EQ(run.status, kImageNotWritten);
  EXPECT_EQ(run.errors,
            "morvex-image: no input gave a file to put on the disk\n"
            "morvex-image: can't open nosuch: no such file, nor an archive nosuch.$Z or "
            "nosuch.$Z0\n"
            "morvex-image: nothing written\n");
  EXPECT_TRUE(run.files.empty());
}

TEST(ImageRun, InputsAreKnownByTheirContentAndTapesAreRead) {
  const TrdosFile code = MakeFile("code", 'C', 40000, 300, testing::SampleBytes(300, 30));
  const std::vector<uint8_t> program = testing::SampleBytes(100, 31);
  std::vector<MemoryFile> inputs = {
      HobetaInput("copy.bin", code), HobetaInput("code.$C0", code),
      MemoryFile{"raw.scr", testing::SampleBytes(6912, 32), false},
      MemoryFile{"game.tap", testing::TapeProgram("prog", program, 5, 90), false}};
  const ImageRun run =
      RunImage({"disk.scl", "copy.bin", "code.$C0", "raw.scr", "game.tap"}, inputs);
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: warning: \"code.C\" from code.$C0 has the name and type of the one "
            "from copy.bin; both are kept, and TR-DOS finds the first\n"
            "morvex-image: raw.scr: not a Hobeta file (its first 17 bytes are no Hobeta header "
            "that agrees with its size), nor a tape, image or archive; raw data go into an "
            "archive with morvex-pack; left out\n"
            "morvex-image: wrote disk.scl without the 1 item left out above\n");
  const ImageRead read = ReadOutput(run, "disk.scl");
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.files.size(), 3u);
  const TrdosFile& basic = read.files[2];
  EXPECT_EQ(basic.type, 'B');
  EXPECT_EQ(basic.start, 100);
  EXPECT_EQ(basic.length, 90);
  EXPECT_EQ(std::vector<uint8_t>(basic.data.begin(), basic.data.begin() + 104), [&] {
    std::vector<uint8_t> expected = program;
    expected.insert(expected.end(), {0x80, 0xAA, 5, 0});
    return expected;
  }());
}

TEST(ImageRun, LabelOfTheFirstTrdInputComesBeforeTheArchives) {
  MemoryFile labelled{"old.trd", {}, false};
  std::array<uint8_t, 8> label;
  const std::string text = "OLDDISK ";
  std::copy(text.begin(), text.end(), label.begin());
  ASSERT_EQ(BuildTrdImage({MakeFile("x", 'C', 0, 1, {1})}, label, labelled.bytes), kTrdWritten);
  const std::vector<MemoryFile> inputs =
      Join({ArchiveInput("ONE", {testing::StoredEntry("a", 'C', {1})}, "FIRST"), {labelled}});
  const struct {
    std::vector<std::string> arguments;
    const char* label;
  } cases[] = {{{"disk.trd", "ONE", "old.trd"}, "OLDDISK "},
               {{"--label", "MINE", "disk.trd", "ONE", "old.trd"}, "MINE    "},
               {{"disk.trd", "ONE"}, "FIRST   "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ImageRun run = RunImage(c.arguments, inputs);
    EXPECT_EQ(run.status, kImageComplete) << run.errors;
    const ImageRead read = ReadOutput(run, "disk.trd");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(std::string(read.info.label.begin(), read.info.label.end()), c.label);
  }
}

TEST(ImageRun, AsIsPutsArchiveVolumesOnTheDiskAsTheyAre) {
  std::vector<testing::Entry> entries;
  for (int i = 0; i < 3; ++i) {
    entries.push_back(
        testing::StoredEntry(Numbered("e", i), 'C', testing::SampleBytes(40000, 40 + i)));
  }
  const std::vector<MemoryFile> volumes =
      testing::ToMemoryFiles(testing::VolumeSet("SET", testing::StreamBytes(entries)));
  ASSERT_EQ(volumes.size(), 2u);
  for (const std::vector<std::string>& inputs :
       std::vector<std::vector<std::string>>{{"SET"}, {"SET.$Z0", "SET.$Z1"}}) {
    std::vector<std::string> arguments = {"--as-is", "disk.trd"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const ImageRun run = RunImage(arguments, volumes);
    EXPECT_EQ(run.status, kImageComplete) << run.errors;
    const ImageRead read = ReadOutput(run, "disk.trd");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      TrdosFile volume;
      ASSERT_EQ(ReadHobetaFile(volumes[i].bytes.data(), volumes[i].bytes.size(), volume), kTrdosOk);
      ExpectSameFiles({read.files[i]}, {volume});
    }
  }
}

TEST(ImageRun, AppendAddsToTheImageInPlaceKeepingItsCatalogueAndLabel) {
  std::array<uint8_t, 8> label;
  const std::string text = "KEEP ME ";
  std::copy(text.begin(), text.end(), label.begin());
  const TrdosFile a = MakeFile("a", 'C', 0, 300, testing::SampleBytes(300, 50));
  const TrdosFile b = MakeFile("b", 'C', 0, 600, testing::SampleBytes(600, 51));
  const TrdosFile c = MakeFile("c", 'B', 5, 5, testing::SampleBytes(9, 52));
  MemoryFile old{"disk.trd", {}, false};
  ASSERT_EQ(BuildTrdImage({a, b}, label, old.bytes), kTrdWritten);
  old.bytes[16] = kDeletedFile;  // b is deleted: its entry and sectors stay
  const std::vector<MemoryFile> inputs = {old, HobetaInput("c.$B", c)};
  const ImageRun run = RunImage({"--append", "disk.trd", "c.$B"}, inputs);
  EXPECT_EQ(run.status, kImageComplete) << run.errors;
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {a, c});
  EXPECT_EQ(std::string(read.info.label.begin(), read.info.label.end()), text);
  EXPECT_EQ(read.info.fileCount, 3);
  EXPECT_EQ(read.info.freeSectors, 2544 - 2 - 3 - 1);
  // Every byte of the old image but the new catalogue entry, the new sector and the
  // description's counts is as it was.
  const std::vector<uint8_t>& now = FindFile(run.files, "disk.trd")->bytes;
  ASSERT_EQ(now.size(), old.bytes.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i] != old.bytes[i] && (i < 32 || i >= 48) && i / 256 != 16 + 5) changed.push_back(i);
  }
  EXPECT_EQ(changed, (std::vector<std::size_t>{8 * 256 + 0xE1, 8 * 256 + 0xE4, 8 * 256 + 0xE5}));
  EXPECT_TRUE(NoTemporaryLeft(run, "disk.trd"));

  // An .scl container: its files, then the new ones.
  const std::vector<MemoryFile> scl = {SclInput("disk.scl", {a, b}), HobetaInput("c.$B", c)};
  const ImageRun container = RunImage({"--append", "disk.scl", "c.$B"}, scl);
  EXPECT_EQ(container.status, kImageComplete) << container.errors;
  const ImageRead readScl = ReadOutput(container, "disk.scl");
  ASSERT_TRUE(readScl.ok);
  ExpectSameFiles(readScl.files, {a, b, c});

  // Nothing to append to, or no room: nothing changes.
  const ImageRun missing = RunImage({"--append", "none.trd", "c.$B"}, inputs);
  EXPECT_EQ(missing.status, kImageNotWritten);
  EXPECT_EQ(missing.errors, "morvex-image: can't read none.trd to append to\n");
  std::vector<TrdosFile> many;
  for (int i = 0; i < 128; ++i) many.push_back(MakeFile(Numbered("m", i), 'C', 0, 1, {1}));
  const std::vector<MemoryFile> fullDisk = {TrdInput("full.trd", many), HobetaInput("c.$B", c)};
  const ImageRun noRoom = RunImage({"--append", "full.trd", "c.$B"}, fullDisk);
  EXPECT_EQ(noRoom.status, kImageNotWritten);
  EXPECT_EQ(noRoom.errors,
            "morvex-image: \"c.B\" from c.$B would be file 1: the .trd disk appended to holds 0 "
            "files at most\n"
            "morvex-image: nothing written\n");
  EXPECT_EQ(FindFile(noRoom.files, "full.trd")->bytes, fullDisk[0].bytes);
}

TEST(ImageRun, AppendBelievesTheCatalogueOverTheDescription) {
  const TrdosFile a = MakeFile("a", 'C', 0, 300, testing::SampleBytes(300, 60));
  const TrdosFile b = MakeFile("b", 'C', 0, 600, testing::SampleBytes(600, 61));
  const TrdosFile c = MakeFile("c", 'B', 5, 5, testing::SampleBytes(9, 62));
  std::array<uint8_t, 8> label;
  label.fill(' ');
  struct Case {
    const char* what;
    uint8_t firstFreeTrack, firstFreeSector;
    uint16_t freeSectors;
    std::size_t cutTo;  // 0: the whole image
    uint32_t expectedFirstFree;
  };
  // a takes sectors 16 and 17, b 18 to 20: the first free sector is 21.
  const Case cases[] = {
      {"the first free place inside b", 1, 2, 2539, 0, 21},
      {"the first free place inside track 0", 0, 3, 2539, 0, 21},
      {"no free sectors said", 1, 5, 0, 0, 21},
      {"a first free place past the disk", 200, 0, 2539, 0, 21},
      {"more kept aside than the files take", 2, 0, 2528, 0, 32},
      {"cut after its last used track", 1, 5, 2539, 21 * 256, 21},
  };
  for (const Case& c2 : cases) {
    SCOPED_TRACE(c2.what);
    MemoryFile old{"disk.trd", {}, false};
    ASSERT_EQ(BuildTrdImage({a, b}, label, old.bytes), kTrdWritten);
    uint8_t* info = old.bytes.data() + kTrdDiskInfoOffset;
    info[kTrdFirstFreeTrackField] = c2.firstFreeTrack;
    info[kTrdFirstFreeSectorField] = c2.firstFreeSector;
    info[kTrdFreeSectorsField] = static_cast<uint8_t>(c2.freeSectors);
    info[kTrdFreeSectorsField + 1] = static_cast<uint8_t>(c2.freeSectors >> 8);
    if (c2.cutTo != 0) old.bytes.resize(c2.cutTo);
    const ImageRun run = RunImage({"--append", "disk.trd", "c.$B"}, {old, HobetaInput("c.$B", c)});
    EXPECT_EQ(run.status, kImageComplete) << run.errors;
    const ImageRead read = ReadOutput(run, "disk.trd");
    ASSERT_TRUE(read.ok);
    // a and b as they were, c after them.
    ExpectSameFiles(read.files, {a, b, c});
    const std::vector<uint8_t>& now = FindFile(run.files, "disk.trd")->bytes;
    ASSERT_EQ(now.size(), kTrdImageSize);
    EXPECT_EQ(now[2 * 16 + 15] * 16 + now[2 * 16 + 14], c2.expectedFirstFree);
    EXPECT_EQ(read.info.freeSectors, 2560 - c2.expectedFirstFree - 1);
  }
  // A disk whose files run past its end takes nothing.
  MemoryFile cut{"disk.trd", {}, false};
  ASSERT_EQ(BuildTrdImage({a, b}, label, cut.bytes), kTrdWritten);
  cut.bytes.resize(20 * 256);
  const ImageRun refused =
      RunImage({"--append", "disk.trd", "c.$B"}, {cut, HobetaInput("c.$B", c)});
  EXPECT_EQ(refused.status, kImageNotWritten);
  EXPECT_EQ(refused.errors,
            "morvex-image: disk.trd: \"b.C\": 1 of its 3 sectors lies past the image's end; "
            "nothing is appended to a disk that lost files\n");
  EXPECT_EQ(FindFile(refused.files, "disk.trd")->bytes, cut.bytes);
}

TEST(ImageRun, WarningsComeBeforeNothingWrittenWhenTheOutputCannotTakeItsName) {
  const TrdosFile good = MakeFile("good", 'C', 0, 10, testing::SampleBytes(10, 70));
  // A folder stands under the output's name: the finished image cannot be renamed there.
  const MemoryFile folder{"disk.trd", {}, true};
  const ImageRun run = RunImage({"disk.trd", "a.$C", "b.$C", "missing.$C"},
                                {folder, HobetaInput("a.$C", good), HobetaInput("b.$C", good)});
  EXPECT_EQ(run.status, kImageNotWritten);
  const std::string warnings =
      "morvex-image: warning: \"good.C\" from b.$C has the name and type of the one from a.$C; "
      "both are kept, and TR-DOS finds the first\n";
  const std::string missing = "morvex-image: can't open missing.$C: no such file";
  const std::size_t said = run.errors.find(missing);
  const std::size_t warned = run.errors.find(warnings);
  const std::size_t nothing = run.errors.find("; nothing written\n");
  ASSERT_NE(said, std::string::npos) << run.errors;
  ASSERT_NE(warned, std::string::npos) << run.errors;
  ASSERT_NE(nothing, std::string::npos) << run.errors;
  EXPECT_LT(said, nothing);
  EXPECT_LT(warned, nothing);
  EXPECT_EQ(run.errors.substr(run.errors.rfind('\n', run.errors.size() - 2) + 1)
                .rfind("morvex-image: ", 0),
            0u);
  EXPECT_TRUE(NoTemporaryLeft(run, "disk.trd"));
}

TEST(ImageRun, HobetaFilesUnderMorvexsSuffixedNamesAreTakenByTheirName) {
  const TrdosFile file = MakeFile("named", 'C', 0, 10, testing::SampleBytes(10, 71));
  for (const char* name : {"GAME.$C0", "GAME.$C9", "GAME.$Ca", "GAME.$Cz", "GAME.$C"}) {
    SCOPED_TRACE(name);
    MemoryFile spoiled = HobetaInput(name, file);
    spoiled.bytes[15] ^= 1;  // the checksum
    const ImageRun refused = RunImage({"disk.trd", name}, {spoiled});
    EXPECT_EQ(refused.status, kImageNotWritten);
    EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n') + 1),
              "morvex-image: no input gave a file to put on the disk\n");
    EXPECT_NE(refused.errors.find(std::string("morvex-image: ") + name +
                                  ": damaged Hobeta header: its checksum does not match "
                                  "(--ignore-checksum takes it); left out\n"),
              std::string::npos)
        << refused.errors;
    const ImageRun taken = RunImage({"--ignore-checksum", "disk.trd", name}, {spoiled});
    EXPECT_EQ(taken.status, kImageComplete) << taken.errors;
    const ImageRead read = ReadOutput(taken, "disk.trd");
    ASSERT_TRUE(read.ok);
    ExpectSameFiles(read.files, {file});
  }
  // A capital suffix is no name morvex gives: the file is known by its content alone.
  MemoryFile spoiled = HobetaInput("GAME.$CA", file);
  spoiled.bytes[15] ^= 1;
  const ImageRun raw = RunImage({"disk.trd", "GAME.$CA"}, {spoiled});
  EXPECT_EQ(raw.status, kImageNotWritten);
  EXPECT_NE(raw.errors.find("GAME.$CA: not a Hobeta file"), std::string::npos) << raw.errors;
}

// A disk of three files: boot (2 sectors), old (1, deleted) and long (3), cut inside long's last
// sector.
MemoryFile DiskOfThree(const TrdosFile& boot, const TrdosFile& old, const TrdosFile& longFile) {
  MemoryFile disk = TrdInput("disk.trd", {boot, old, longFile});
  disk.bytes[16] = kDeletedFile;
  disk.bytes.resize((16 + 2 + 1 + 2) * 256 + 100);
  return disk;
}

TEST(ImageRun, ListShowsTheWholeCatalogueOfAnyImage) {
  const TrdosFile boot = MakeFile("boot", 'B', 300, 296, testing::SampleBytes(296, 80));
  const TrdosFile old = MakeFile("old", 'C', 0, 10, testing::SampleBytes(10, 81));
  const TrdosFile longFile = MakeFile("long", 'C', 32768, 700, testing::SampleBytes(700, 82));
  const ImageRun run = RunImage({"-l", "disk.trd"}, {DiskOfThree(boot, old, longFile)});
  EXPECT_EQ(run.status, kImageIncomplete) << run.errors;
  EXPECT_EQ(run.console,
            "disk.trd: a .trd image, label \"        \", 3 files (1 deleted)\n"
            "   #  Name      Type  Start  Length  Sectors  Where\n"
            "   1  boot      B       300     296        2  track 1, sector 0\n"
            "   2  ?ld       C         0      10        1  track 1, sector 2  deleted\n"
            "   3  long      C     32768     700        3  track 1, sector 3  cut: 1 of its 3 "
            "sectors lies past the image's end\n");
  EXPECT_EQ(run.errors, "");
  // An .scl, named .trd: read as what it is, the place its offset.
  const ImageRun scl = RunImage({"-l", "other.trd"}, {SclInput("other.trd", {boot})});
  EXPECT_EQ(scl.status, kImageComplete);
  EXPECT_EQ(scl.console,
            "other.trd: an .scl container, 1 file\n"
            "   #  Name      Type  Start  Length  Sectors  Where\n"
            "   1  boot      B       300     296        2  offset 23\n");
  EXPECT_EQ(scl.errors,
            "morvex-image: warning: other.trd: read as an .scl container, as its content shows; "
            "its name says a .trd image\n");
  const ImageRun none = RunImage({"-l", "none.trd"}, {});
  EXPECT_EQ(none.status, kImageNotWritten);
  EXPECT_EQ(none.errors, "morvex-image: can't open none.trd\n");
}

TEST(ImageRun, ConvertingAnImageLeavesOutAndNamesTheFilesItLost) {
  const TrdosFile boot = MakeFile("boot", 'B', 300, 296, testing::SampleBytes(296, 95));
  const TrdosFile old = MakeFile("old", 'C', 0, 10, testing::SampleBytes(10, 96));
  const TrdosFile longFile = MakeFile("long", 'C', 32768, 700, testing::SampleBytes(700, 97));
  for (const char* output : {"out.scl", "out.trd"}) {
    SCOPED_TRACE(output);
    const ImageRun run = RunImage({output, "disk.trd"}, {DiskOfThree(boot, old, longFile)});
    EXPECT_EQ(run.status, kImageIncomplete);
    EXPECT_EQ(run.errors,
              std::string("morvex-image: disk.trd: \"long.C\": 1 of its 3 sectors lies past the "
                          "image's end; left out\n") +
                  "morvex-image: wrote " + output + " without the 1 item left out above\n");
    const ImageRead read = ReadOutput(run, output);
    ASSERT_TRUE(read.ok);
    ExpectSameFiles(read.files, {boot});
  }
}

TEST(ImageRun, ExtractWritesTheWholeFilesNeverOverAnother) {
  const TrdosFile boot = MakeFile("boot", 'B', 300, 296, testing::SampleBytes(296, 90));
  const TrdosFile old = MakeFile("old", 'C', 0, 10, testing::SampleBytes(10, 91));
  const TrdosFile longFile = MakeFile("long", 'C', 32768, 700, testing::SampleBytes(700, 92));
  const MemoryFile taken{"out/boot.$B", {'m', 'i', 'n', 'e'}, false};
  const MemoryFile out{"out", {}, true};
  const ImageRun run =
      RunImage({"-x", "disk.trd", "out"}, {DiskOfThree(boot, old, longFile), out, taken});
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: disk.trd: \"long.C\": 1 of its 3 sectors lies past the image's end; "
            "left out\n");
  EXPECT_EQ(run.console, "morvex-image: wrote 1 file from disk.trd\n");
  EXPECT_EQ(FindFile(run.files, "out/boot.$B")->bytes, taken.bytes);
  ASSERT_NE(FindFile(run.files, "out/boot.$B0"), nullptr);
  EXPECT_EQ(FindFile(run.files, "out/boot.$B0")->bytes, HobetaInput("x", boot).bytes);
  EXPECT_EQ(FindFile(run.files, "out/old.$C"), nullptr);  // deleted
  EXPECT_EQ(FindFile(run.files, "out/long.$C"), nullptr);
  // --raw: the data alone, a program with its variables as its start field says.
  const ImageRun raw = RunImage({"-x", "--raw", "disk.trd"}, {DiskOfThree(boot, old, longFile)});
  ASSERT_NE(FindFile(raw.files, "boot.B"), nullptr);
  std::vector<uint8_t> program = testing::SampleBytes(296, 90);
  program.resize(300, 0);  // the start field's 300 bytes, the sector's zero bytes after the data
  EXPECT_EQ(FindFile(raw.files, "boot.B")->bytes, program);
}

// -x again duplicates nothing: the same bytes are left as they are; a differing file gets the
// next free name, is replaced with -f, or kept with --no-clobber; a folder is never replaced.
TEST(ImageRun, ExtractAgainDuplicatesNothing) {
  const TrdosFile boot = MakeFile("boot", 'B', 300, 296, testing::SampleBytes(296, 90));
  const TrdosFile old = MakeFile("old", 'C', 0, 10, testing::SampleBytes(10, 91));
  const TrdosFile code = MakeFile("code", 'C', 32768, 100, testing::SampleBytes(100, 93));
  const std::vector<uint8_t> bootFile = HobetaInput("x", boot).bytes;
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  struct Case {
    const char* what;
    std::vector<MemoryFile> there;  // beside the image and the folder out
    std::vector<std::string> options;
    std::string console;
    std::vector<std::uint8_t> bootThere;  // out/boot.$B afterwards
    bool suffixed;                        // out/boot.$B0 made
  };
  const Case cases[] = {
      {"the same bytes",
       {{"out/boot.$B", bootFile, false}},
       {},
       "morvex-image: wrote 1 file, 1 already there from disk.trd\n",
       bootFile,
       false},
      {"a differing file",
       {{"out/boot.$B", mine, false}},
       {},
       "morvex-image: wrote 2 files from disk.trd\n",
       mine,
       true},
      {"a differing file, -f",
       {{"out/boot.$B", mine, false}},
       {"-f"},
       "morvex-image: wrote 1 file, 1 replaced from disk.trd\n",
       bootFile,
       false},
      {"a differing file, --no-clobber",
       {{"out/boot.$B", mine, false}},
       {"--no-clobber"},
       "morvex-image: wrote 1 file, 1 kept as they were from disk.trd\n",
       mine,
       false},
      {"a folder, -f",
       {{"out/boot.$B", {}, true}},
       {"-f"},
       "morvex-image: wrote 2 files from disk.trd\n",
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files = {DiskOfThree(boot, old, code), {"out", {}, true}};
    files.insert(files.end(), c.there.begin(), c.there.end());
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-x", "disk.trd", "out"});
    const ImageRun run = RunImage(arguments, files);
    EXPECT_EQ(run.status, kImageComplete) << run.errors;
    EXPECT_EQ(run.console, c.console);
    const MemoryFile* at = FindFile(run.files, "out/boot.$B");
    ASSERT_NE(at, nullptr);
    if (!at->isDirectory) {
      EXPECT_EQ(at->bytes, c.bootThere);
    }
    EXPECT_EQ(FindFile(run.files, "out/boot.$B0") != nullptr, c.suffixed);
  }
}

TEST(ImageRun, InputsAreReadAsWhatTheirContentSays) {
  const TrdosFile fromScl = MakeFile("scl", 'C', 0, 10, testing::SampleBytes(10, 100));
  const TrdosFile fromTrd = MakeFile("trd", 'C', 0, 10, testing::SampleBytes(10, 101));
  const TrdosFile hobeta = MakeFile("hob", 'C', 0, 10, testing::SampleBytes(10, 102));
  MemoryFile sclNamedTrd = SclInput("a.trd", {fromScl});
  MemoryFile trdNamedScl = TrdInput("b.scl", {fromTrd});
  MemoryFile hobetaNamedBin = HobetaInput("c.bin", hobeta);
  const std::string text(4000, 'x');
  const MemoryFile textNamedTrd{"d.trd", std::vector<uint8_t>(text.begin(), text.end()), false};
  const ImageRun run = RunImage({"disk.trd", "a.trd", "b.scl", "c.bin", "d.trd"},
                                {sclNamedTrd, trdNamedScl, hobetaNamedBin, textNamedTrd});
  EXPECT_EQ(run.status, kImageIncomplete);
  EXPECT_EQ(run.errors,
            "morvex-image: warning: a.trd: read as an .scl container, as its content shows; its "
            "name says a .trd image\n"
            "morvex-image: warning: b.scl: read as a .trd image, as its content shows; its name "
            "says an .scl container\n"
            "morvex-image: d.trd: not a TR-DOS disk image: track 0 holds no TR-DOS catalogue; "
            "left out\n"
            "morvex-image: wrote disk.trd without the 1 item left out above\n");
  const ImageRead read = ReadOutput(run, "disk.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {fromScl, fromTrd, hobeta});
}

TEST(ImageRun, SplitFillsAsManyDisksAsNeededInInputOrder) {
  std::vector<MemoryFile> inputs;
  std::vector<TrdosFile> files;
  std::vector<std::string> arguments = {"--split", "-v", "OUT.trd"};
  for (int i = 0; i < 12; ++i) {
    const std::string name = Numbered("f", i);
    files.push_back(MakeFile(name, 'C', 0, 65280, testing::SampleBytes(65280, 60 + i)));
    inputs.push_back(HobetaInput(name + ".$C", files.back()));
    arguments.push_back(inputs.back().name);
  }
  const ImageRun run = RunImage(arguments, inputs);
  EXPECT_EQ(run.status, kImageComplete) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Nine files of 255 sectors fill a disk of 2544; the tenth starts the next one.
  const ImageRead first = ReadOutput(run, "OUT1.trd");
  const ImageRead second = ReadOutput(run, "OUT2.trd");
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(second.ok);
  ExpectSameFiles(first.files, std::vector<TrdosFile>(files.begin(), files.begin() + 9));
  ExpectSameFiles(second.files, std::vector<TrdosFile>(files.begin() + 9, files.end()));
  EXPECT_EQ(FindFile(run.files, "OUT3.trd"), nullptr);
  EXPECT_EQ(FindFile(run.files, "OUT.trd"), nullptr);
  EXPECT_NE(run.console.find("morvex-image: wrote OUT1.trd: 9 files, 2295 sectors, 249 free\n"
                             "morvex-image: wrote OUT2.trd: 3 files, 765 sectors, 1779 free\n"),
            std::string::npos)
      << run.console;
  EXPECT_TRUE(NoTemporaryLeft(run, "OUT1.trd"));
  EXPECT_TRUE(NoTemporaryLeft(run, "OUT2.trd"));

  // One disk when everything fits; the .scl limit is per container too.
  const ImageRun one = RunImage({"--split", "OUT.trd", "f0.$C"}, inputs);
  EXPECT_EQ(one.status, kImageComplete);
  EXPECT_NE(FindFile(one.files, "OUT1.trd"), nullptr);
  EXPECT_EQ(FindFile(one.files, "OUT2.trd"), nullptr);
  std::vector<TrdosFile> small;
  for (int i = 0; i < 300; ++i) small.push_back(MakeFile(Numbered("s", i), 'C', 0, 1, {1}));
  const ImageRun containers =
      RunImage({"--split", "OUT.scl", "many.scl", "more.scl"},
               {SclInput("many.scl", std::vector<TrdosFile>(small.begin(), small.begin() + 200)),
                SclInput("more.scl", std::vector<TrdosFile>(small.begin() + 200, small.end()))});
  EXPECT_EQ(containers.status, kImageComplete) << containers.errors;
  EXPECT_EQ(ReadOutput(containers, "OUT1.scl").files.size(), 255u);
  EXPECT_EQ(ReadOutput(containers, "OUT2.scl").files.size(), 45u);

  // A write that fails on the second disk takes the first one back too.
  ImageRunOptions failing;
  failing.writeBytesUntilFailure = 655360 + 1000;
  const ImageRun failed = RunImage(arguments, inputs, failing);
  EXPECT_EQ(failed.status, kImageNotWritten);
  EXPECT_EQ(FindFile(failed.files, "OUT1.trd"), nullptr);
  EXPECT_TRUE(NoTemporaryLeft(failed, "OUT1.trd"));
  EXPECT_TRUE(NoTemporaryLeft(failed, "OUT2.trd"));
}

// A split with -f over the disks of an earlier, longer split leaves none of the old ones: each
// would pass for a disk of the new set. Without -f nothing is replaced at all.
TEST(ImageRun, ASplitThatShrinksLeavesNoStaleDisk) {
  std::vector<MemoryFile> inputs;
  std::vector<std::string> arguments = {"--split", "-f", "OUT.trd"};
  for (int i = 0; i < 12; ++i) {
    const std::string name = Numbered("f", i);
    inputs.push_back(
        HobetaInput(name + ".$C", MakeFile(name, 'C', 0, 65280, testing::SampleBytes(65280, i))));
    arguments.push_back(inputs.back().name);
  }
  for (const char* old : {"OUT1.trd", "OUT2.trd", "OUT3.trd", "OUT4.trd", "OUT6.trd"}) {
    inputs.push_back(MemoryFile{old, {'o', 'l', 'd'}, false});
  }
  const ImageRun run = RunImage(arguments, inputs);
  EXPECT_EQ(run.status, kImageComplete) << run.errors;
  EXPECT_TRUE(ReadOutput(run, "OUT1.trd").ok);
  EXPECT_TRUE(ReadOutput(run, "OUT2.trd").ok);
  EXPECT_EQ(FindFile(run.files, "OUT3.trd"), nullptr);
  EXPECT_EQ(FindFile(run.files, "OUT4.trd"), nullptr);
  // Not in the run of numbers that follows the new set: not the old set's.
  EXPECT_NE(FindFile(run.files, "OUT6.trd"), nullptr);
  for (const MemoryFile& file : run.files) {
    EXPECT_EQ(file.name.find(".old"), std::string::npos) << file.name << " was left";
  }
  arguments.erase(arguments.begin() + 1);  // without -f
  const ImageRun refused = RunImage(arguments, inputs);
  EXPECT_EQ(refused.status, kImageNotWritten);
  EXPECT_EQ(FindFile(refused.files, "OUT3.trd")->bytes, (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A run killed while it replaced a set of disks left the old first disk under its held name
// and the journal beside it: the next run puts it back before it reads it for --append.
TEST(ImageRun, TheNextRunRollsBackACommitAKilledRunLeft) {
  const TrdosFile first = MakeFile("first", 'C', 0, 10, testing::SampleBytes(10, 1));
  const TrdosFile second = MakeFile("second", 'C', 0, 10, testing::SampleBytes(10, 2));
  ImageRun made = RunImage({"OUT1.trd", "a.$C"}, {HobetaInput("a.$C", first)});
  ASSERT_EQ(made.status, kImageComplete);
  std::vector<MemoryFile> files = made.files;
  for (MemoryFile& file : files) {
    if (file.name == "OUT1.trd") file.name = "OUT1.trd.old";
  }
  const std::string journal = std::string(
      "morvex-journal 1\0A\0OUT1.trd\0OUT1.trd.old\0N\0OUT1.trd.tmp\0OUT1.trd\0E\0", 67);
  files.push_back(MemoryFile{"OUT1.trd.journal", {journal.begin(), journal.end()}, false});
  files.push_back(HobetaInput("b.$C", second));
  const ImageRun run = RunImage({"--append", "OUT1.trd", "b.$C"}, files);
  EXPECT_EQ(run.status, kImageComplete) << run.errors;
  const ImageRead read = ReadOutput(run, "OUT1.trd");
  ASSERT_TRUE(read.ok);
  ExpectSameFiles(read.files, {first, second});
  EXPECT_EQ(FindFile(run.files, "OUT1.trd.old"), nullptr);
  EXPECT_EQ(FindFile(run.files, "OUT1.trd.journal"), nullptr);
}

}  // namespace
}  // namespace morvex
