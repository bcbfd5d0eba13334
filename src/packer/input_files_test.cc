// input_files_test.cc: the packer's inputs recognised by name and read into TR-DOS files, from
// in-memory files: Hobeta files, images, containers and raw files, and the damaged ones.
#include "packer/input_files.h"

#include "archive/entry_header.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/test_data.h"
#include "trdos/trd_writer.h"

namespace morvex {
namespace {

TEST(InputFiles, KindFollowsTheExtension) {
  struct Case {
    const char* path;
    InputKind kind;
  };
  const Case cases[] = {
      {"GAME.$C", InputKind::Hobeta},     {"dir/game.$b", InputKind::Hobeta},
      {"DISK.TRD", InputKind::TrdImage},  {"disk.trd", InputKind::TrdImage},
      {"a.scl", InputKind::SclContainer}, {"a.SCL", InputKind::SclContainer},
      {"GAME.$CC", InputKind::Raw},       {"GAME.$", InputKind::Raw},
      {"screen.scr", InputKind::Raw},     {"trd", InputKind::Raw},
      {"x.trd/file", InputKind::Raw},     {".scl", InputKind::Raw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KindOfInput(c.path), c.kind);
  }
}

TEST(InputFiles, RawNameIsTheBaseNameCutToEightCharacters) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {{"screen.scr", "screen  "},
                        {"dir/loader.bin", "loader  "},
                        {"basic-come3.bas", "basic-co"},
                        {"archive.tar.gz", "archive."},
                        {"noext", "noext   "},
                        {".profile", ".profile"},
                        {"dir\\sub\\prog.bin", "prog    "},
                        {"d:\\x.y/scr.scr", "scr     "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::array<uint8_t, 8> name = RawFileName(c.path);
    EXPECT_EQ(std::string(name.begin(), name.end()), c.name);
  }
}

struct Inputs {
  std::vector<MemoryFile> files;
  MemoryHost host;
  Inputs() { host.memoryFiles = &files; }
  ~Inputs() { EXPECT_EQ(host.openFiles, 0) << "a file was left open"; }
  bool ignoreChecksum = false;
  int Read(const std::string& path, std::vector<TrdosFile>& out, std::string& message,
           const RawFileValues& raw = {}) {
    InputReading reading;
    reading.ignoreChecksum = ignoreChecksum;
    return ReadInputFile(host, path, raw, reading, out, message);
  }
};

TEST(InputFiles, RawFileGetsItsValuesAndWholeSectors) {
  Inputs inputs;
  inputs.files.push_back(MemoryFile{"dir/pic.bin", std::vector<uint8_t>(6912, 0x5A), false});
  inputs.files.push_back(MemoryFile{"prog.bas", std::vector<uint8_t>(300, 0x11), false});
  std::vector<TrdosFile> files;
  std::string message;
  ASSERT_EQ(inputs.Read("dir/pic.bin", files, message), 0) << message;
  ASSERT_EQ(inputs.Read("prog.bas", files, message, RawFileValues{'B', false, 0, false, 0}), 0)
      << message;
  ASSERT_EQ(
      inputs.Read("prog.bas", files, message, RawFileValues{'C', true, 16384, false, 0, true}), 0);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(std::string(files[0].name.begin(), files[0].name.end()), "pic     ");
  EXPECT_EQ(files[0].type, 'C');
  EXPECT_EQ(files[0].start, 32768);
  EXPECT_EQ(files[0].length, 6912);
  EXPECT_EQ(files[0].sectors, 27);
  EXPECT_EQ(files[0].data, std::vector<uint8_t>(6912, 0x5A));
  // BASIC: the whole file is the program; the four bytes that follow a program on a disk are
  // added after it (zero: no autostart), and the entry holds them (start + 4).
  EXPECT_EQ(files[1].type, 'B');
  EXPECT_EQ(files[1].start, 300);
  EXPECT_EQ(files[1].length, 300);
  EXPECT_EQ(files[1].sectors, 2);
  EXPECT_EQ(EntryUnpackedSize(files[1]), 304u);
  std::vector<uint8_t> padded(300, 0x11);
  padded.resize(512, 0);
  EXPECT_EQ(files[1].data, padded);
  EXPECT_EQ(files[2].type, 'C');
  EXPECT_EQ(files[2].start, 16384);
  EXPECT_EQ(files[2].length, 300);
}

// What is not given on the command line follows the extension: a .bas file is a program with
// its trailer, a .scr file a screen loaded at 16384; what is given holds over it.
TEST(InputFiles, RawFileValuesFollowTheExtensionUnlessGiven) {
  struct Case {
    const char* path;
    RawFileValues given;
    uint8_t type;
    uint16_t start;
    uint32_t entrySize;  // what the entry holds: a program's trailer too
  };
  const Case cases[] = {
      {"prog.bas", {}, 'B', 300, 304},
      {"PROG.BAS", {}, 'B', 300, 304},
      {"prog.bas", {'C', false, 32768, false, 0, true}, 'C', 32768, 300},
      {"prog.bas", {'B', true, 200, false, 0}, 'B', 300, 304},
      {"pic.scr", {}, 'C', 16384, 300},
      {"PIC.SCR", {}, 'C', 16384, 300},
      {"pic.scr", {'C', true, 32768, false, 0}, 'C', 32768, 300},
      {"pic.scr", {'D', false, 32768, false, 0, true}, 'D', 16384, 300},
      {"prog.bas.bin", {}, 'C', 32768, 300},
      {"scr", {}, 'C', 32768, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Inputs inputs;
    inputs.files.push_back(MemoryFile{c.path, std::vector<uint8_t>(300, 0x11), false});
    std::vector<TrdosFile> files;
    std::string message;
    ASSERT_EQ(inputs.Read(c.path, files, message, c.given), 0) << message;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].type, c.type);
    EXPECT_EQ(files[0].start, c.start);
    EXPECT_EQ(EntryUnpackedSize(files[0]), c.entrySize);
  }
}

TEST(InputFiles, BasicProgramsGetTheirTrailer) {
  Inputs inputs;
  inputs.files.push_back(MemoryFile{"prog.bas", std::vector<uint8_t>(253, 0x11), false});
  struct Case {
    RawFileValues raw;
    uint16_t length;               // the program without its variables
    std::vector<uint8_t> trailer;  // the four bytes after the 253
    uint8_t sectors;
  };
  const Case cases[] = {
      {{'B', false, 0, false, 0}, 253, {0, 0, 0, 0}, 2},
      {{'B', false, 0, true, 10}, 253, {0x80, 0xAA, 10, 0}, 2},
      {{'B', true, 200, true, 9999}, 200, {0x80, 0xAA, 0x0F, 0x27}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<TrdosFile> files;
    std::string message;
    ASSERT_EQ(inputs.Read("prog.bas", files, message, c.raw), 0) << message;
    EXPECT_EQ(files[0].start, 253);
    EXPECT_EQ(files[0].length, c.length);
    EXPECT_EQ(files[0].sectors, c.sectors);
    EXPECT_EQ(std::vector<uint8_t>(files[0].data.begin() + 253, files[0].data.begin() + 257),
              c.trailer);
  }
  // The largest program leaves room for its trailer; one byte more does not fit.
  inputs.files.push_back(MemoryFile{"big.bas", std::vector<uint8_t>(65277, 0), false});
  std::vector<TrdosFile> files;
  std::string message;
  EXPECT_EQ(inputs.Read("big.bas", files, message, RawFileValues{'B', false, 0, false, 0}), 1);
  EXPECT_EQ(message,
            "too large for an archive entry: 65277 bytes (at most 65276, with the four bytes "
            "after a BASIC program)");
  EXPECT_EQ(inputs.Read("prog.bas", files, message, RawFileValues{'B', true, 254, false, 0}), 1);
  EXPECT_EQ(message, "the program's length (-s 254) is more than the file's 253 bytes");
}

TEST(InputFiles, HobetaFilesAreKnownByTheirContent) {
  Inputs inputs;
  testing::HobetaFile hobeta;
  hobeta.name = "myfile1";
  hobeta.type = 'C';
  hobeta.length = 256;
  hobeta.data = std::vector<uint8_t>(256, 4);
  const std::vector<uint8_t> bytes = testing::HobetaBytes(hobeta);
  // The names morvex gives extracted files when names collide, and a name that says nothing.
  for (const char* name : {"myfile1.$C0", "myfile1.$cz", "copy.bin"}) {
    inputs.files.push_back(MemoryFile{name, bytes, false});
  }
  std::vector<uint8_t> cut = bytes;
  cut.pop_back();  // the header no longer agrees with the size: raw data
  inputs.files.push_back(MemoryFile{"cut.bin", cut, false});
  for (const char* name : {"myfile1.$C0", "myfile1.$cz", "copy.bin"}) {
    SCOPED_TRACE(name);
    std::vector<TrdosFile> files;
    std::string message;
    ASSERT_EQ(inputs.Read(name, files, message), 0) << message;
    EXPECT_EQ(std::string(files[0].name.begin(), files[0].name.end()), "myfile1 ");
    EXPECT_EQ(files[0].length, 256);
  }
  std::vector<TrdosFile> files;
  std::string message;
  ASSERT_EQ(inputs.Read("cut.bin", files, message), 0);
  EXPECT_EQ(std::string(files[0].name.begin(), files[0].name.end()), "cut     ");
  EXPECT_EQ(files[0].length, cut.size());
  // A bad checksum alone is taken on request.
  inputs.files.push_back(MemoryFile{"inchob.$c", testing::ReadTestData("trdos/inchob.$c"), false});
  inputs.ignoreChecksum = true;
  files.clear();
  ASSERT_EQ(inputs.Read("inchob.$c", files, message), 0) << message;
  EXPECT_EQ(files.size(), 1u);
}

TEST(InputFiles, EveryFormatIsReadByItsReader) {
  Inputs inputs;
  testing::HobetaFile hobeta;
  hobeta.name = "hello";
  hobeta.type = 'C';
  hobeta.start = 32768;
  hobeta.length = 600;
  hobeta.data = std::vector<uint8_t>(600, 3);
  inputs.files.push_back(MemoryFile{"hello.$C", testing::HobetaBytes(hobeta), false});
  inputs.files.push_back(
      MemoryFile{"disk.trd", testing::ReadTestData("trdos/savetrd1.trd.gz"), false});
  std::vector<TrdosFile> files;
  std::string message;
  ASSERT_EQ(inputs.Read("hello.$C", files, message), 0) << message;
  ASSERT_EQ(inputs.Read("disk.trd", files, message), 0) << message;
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].length, 600);
  EXPECT_EQ(files[0].sectors, 3);
  EXPECT_EQ(std::string(files[4].name.begin(), files[4].name.end()), "myfile1 ");
}

TEST(InputFiles, BadInputsAreRefusedWithAReason) {
  Inputs inputs;
  inputs.files.push_back(MemoryFile{"big.bin", std::vector<uint8_t>(65281, 0), false});
  inputs.files.push_back(MemoryFile{"full.bin", std::vector<uint8_t>(65280, 0), false});
  inputs.files.push_back(MemoryFile{"inchob.$c", testing::ReadTestData("trdos/inchob.$c"), false});
  inputs.files.push_back(MemoryFile{"short.trd", std::vector<uint8_t>(2303, 0), false});
  // A disk cut inside its only file, of 4 sectors on track 1.
  TrdosFile file;
  file.name = {'C', 'U', 'T', ' ', ' ', ' ', ' ', ' '};
  file.type = 'C';
  file.length = 1024;
  file.sectors = 4;
  file.data.assign(1024, 9);
  std::vector<uint8_t> disk;
  std::array<uint8_t, 8> label;
  label.fill(' ');
  ASSERT_EQ(BuildTrdImage({file}, label, disk), kTrdWritten);
  disk.resize(16 * 256 + 3 * 256 + 10);
  inputs.files.push_back(MemoryFile{"cut.trd", disk, false});
  inputs.files.push_back(MemoryFile{"cut.scl", {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 1}, false});
  inputs.files.push_back(MemoryFile{"folder", {}, true});
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"big.bin", "too large for an archive entry: 65281 bytes (at most 65280)"},
      {"inchob.$c",
       "damaged Hobeta header: its checksum does not match (--ignore-checksum takes it)"},
      {"short.trd",
       "not a TR-DOS disk image: it ends before its catalogue (track 0, sectors 1 to 9)"},
      {"cut.trd",
       "\"CUT.C\": 1 of its 4 sectors lies past the image's end; only whole files are packed"},
      {"cut.scl", "truncated .scl container: it ends inside its catalogue"},
      {"absent.$C", "cannot open it"},
      {"folder", "cannot open it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<TrdosFile> files;
    std::string message;
    EXPECT_EQ(inputs.Read(c.path, files, message), 1);
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(files.empty());
  }
  std::vector<TrdosFile> files;
  std::string message;
  EXPECT_EQ(inputs.Read("full.bin", files, message), 0);
  EXPECT_EQ(files.at(0).sectors, 255);
}

}  // namespace
}  // namespace morvex
