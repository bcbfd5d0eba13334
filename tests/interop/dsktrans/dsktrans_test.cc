// Cross-check of the TeleDisk reader and the tests' TeleDisk writer against an independent
// program, libdsk's dsktrans: it writes a normal TeleDisk image of a .trd, which our reader must
// read back to the .trd's sectors; and it reads the images of our writer, normal and compressed,
// whole or with a comment, back to the .trd's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "support/test_data.h"
#include "trdos/td0_image.h"
#include "trdos/trdos_file.h"

namespace morvex::testing {
namespace {

struct Disk {
  const char* what;
  std::vector<uint8_t> trd;
};

std::vector<Disk> Disks() {
  return {{"the sample disk", SampleTrd()},
          {"a disk written by TR-DOS", ReadTestData("trdos/savetrd1.trd.gz")},
          {"another disk written by TR-DOS", ReadTestData("trdos/savetrd3.trd.gz")}};
}

TEST(Dsktrans, OurReaderReadsItsTeleDiskImages) {
  for (const Disk& disk : Disks()) {
    SCOPED_TRACE(disk.what);
    ASSERT_EQ(disk.trd.size(), 655360u);
    for (bool comment : {false, true}) {
      SCOPED_TRACE(comment);
      TemporaryDirectory directory;
      WriteBytes(directory.File("disk.trd"), disk.trd);
      std::vector<std::string> arguments = {"-itype",   "raw",    "-format", "trdos640",
                                            "disk.trd", "-otype", "tele",    "theirs.td0"};
      if (comment) arguments.insert(arguments.end(), {"-comment", "a comment of the tests"});
      const RunResult run = RunProgram(MORVEX_DSKTRANS, arguments, directory.path());
      ASSERT_EQ(run.exitStatus, 0) << run.standardError;
      const std::vector<uint8_t> image = ReadBytes(directory.File("theirs.td0"));
      ASSERT_FALSE(image.empty());
      DiskSectors sectors;
      ASSERT_EQ(ReadTd0Image(image.data(), image.size(), sectors), kTrdosOk);
      EXPECT_EQ(DifferenceFromTrd(sectors, disk.trd), "");
      EXPECT_TRUE(sectors.notes.empty()) << sectors.notes.front();
    }
  }
}

TEST(Dsktrans, ReadsTheImagesOfOurWriter) {
  struct Mode {
    const char* what;
    Td0Options options;
  };
  const Mode modes[] = {
      {"normal", {}},
      {"advanced", {true, 21, nullptr, 1}},
      {"normal with a comment", {false, 21, "a comment of the tests", 1}},
      {"advanced with a comment", {true, 21, "a comment of the tests", 1}},
  };
  for (const Disk& disk : Disks()) {
    SCOPED_TRACE(disk.what);
    for (const Mode& mode : modes) {
      SCOPED_TRACE(mode.what);
      TemporaryDirectory directory;
      WriteBytes(directory.File("ours.td0"), Td0Of(disk.trd, {}, mode.options).front());
      const RunResult run =
          RunProgram(MORVEX_DSKTRANS, {"-itype", "tele", "ours.td0", "-otype", "raw", "theirs.raw"},
                     directory.path());
      ASSERT_EQ(run.exitStatus, 0) << run.standardError;
      EXPECT_TRUE(ReadBytes(directory.File("theirs.raw")) == disk.trd);
    }
  }
}

}  // namespace
}  // namespace morvex::testing
