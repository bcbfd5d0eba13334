// Tests of morvex-scan --salvage over sets packed by morvex-pack and then damaged: a volume
// removed, a Hobeta header spoiled, an entry's data spoiled, a file cut short. The recovered files
// are morvex's own for the undamaged set, the damaged ones go under damaged/ alone, the report and
// the JSON list what was lost and skipped, and the exit status says whether anything was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/fdi_writer.h"
#include "support/run_binary.h"
#include "support/td0_writer.h"
#include "support/udi_writer.h"

namespace morvex::testing {
namespace {

// `before`, the number, `after`, built by appending (GCC 12 warns falsely on "f" + string).
std::string Numbered(const char* before, int number, const char* after) {
  std::string text = before;
  text += std::to_string(number);
  text += after;
  return text;
}

void RunTool(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& directory) {
  const RunResult result = RunProgram(program, arguments, directory);
  ASSERT_EQ(result.exitStatus, 0) << program << ": " << result.standardOutput
                                  << result.standardError;
}

// coll/GAMES.$Z0 to .$Z3: nine stored files of 25000 bytes (f1 to f9), packed by morvex-pack,
// and whole/ the same set untouched, with morvex's files for it in morvex/.
class ScanSalvage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"src", "coll", "whole", "morvex"}) {
      ASSERT_TRUE(MakeDirectory(directory_.File(folder)));
    }
    std::vector<std::string> arguments = {"-m", "stored", "GAMES"};
    for (int i = 1; i <= 9; ++i) {
      const std::string name = Numbered("f", i, ".bin");
      WriteBytes(directory_.File("src/" + name), SampleBytes(25000, static_cast<uint32_t>(i)));
      arguments.push_back("../src/" + name);
    }
    RunTool("morvex-pack", arguments, directory_.File("whole"));
    for (int k = 0; k <= 3; ++k) {
      const std::string name = Numbered("GAMES.$Z", k, "");
      ASSERT_TRUE(FileExists(directory_.File("whole/" + name))) << name;
      WriteBytes(directory_.File("coll/" + name), ReadBytes(directory_.File("whole/" + name)));
      WriteBytes(directory_.File("morvex/" + name), ReadBytes(directory_.File("whole/" + name)));
    }
    RunTool("morvex", {"GAMES"}, directory_.File("morvex"));
  }

  // The report as these tests write it, with '/' between a path's parts (Windows shows '\\').
  RunResult Scan(const std::vector<std::string>& arguments) {
    RunResult result = RunProgram("morvex-scan", arguments, directory_.path());
#if defined(_WIN32)
    std::replace(result.standardOutput.begin(), result.standardOutput.end(), '\\', '/');
#endif
    return result;
  }

  // disks/set.trd: the whole set on a .trd image, each volume a file, from track 1 on.
  void WriteSetImage() {
    ASSERT_TRUE(MakeDirectory(directory_.File("disks")));
    RunTool("morvex-image",
            {"--as-is", "set.trd", "../whole/GAMES.$Z0", "../whole/GAMES.$Z1", "../whole/GAMES.$Z2",
             "../whole/GAMES.$Z3"},
            directory_.File("disks"));
  }

  std::vector<uint8_t> MorvexFile(int i) {
    return ReadBytes(directory_.File(Numbered("morvex/f", i, ".$C")));
  }

  TemporaryDirectory directory_;
};

// Entries of 25022 bytes: f1 and f2 lie wholly in volume 0, f3 runs into volume 1, f6 from
// volume 1 into 2; f7 (from 150132) and the rest lie after the gap.
TEST_F(ScanSalvage, MissingVolumeBringsBackTheEntriesAroundIt) {
  ASSERT_EQ(unlink(directory_.File("coll/GAMES.$Z1").c_str()), 0);
  const RunResult result = Scan({"--salvage", "-x", "out", "coll"});
  EXPECT_EQ(result.exitStatus, 1) << result.standardError;
  EXPECT_EQ(result.standardOutput,
            "coll/GAMES.$Z0: GAMES: salvaged 3 volumes, 5 recovered, 1 lost, 2 ranges skipped "
            "(84852 bytes)\n"
            "  volume coll/GAMES.$Z1: missing\n"
            "  lost f3.$C at coll/GAMES.$Z0, offset 50044: data missing\n"
            "  skipped coll/GAMES.$Z1, offset 0, 65280 bytes: missing-volume\n"
            "  skipped coll/GAMES.$Z2, offset 0, 19572 bytes: after-gap\n"
            "1 archive (1 with errors), 6 entries: 5 good, 1 failed, 125000 bytes; 0 other files "
            "skipped; files: 5 written, 0 already there, 0 replaced, 0 kept\n");
  EXPECT_EQ(ListDirectory(directory_.File("out/GAMES.$Z0")),
            (std::vector<std::string>{"f1.$C", "f2.$C", "f7.$C", "f8.$C", "f9.$C"}));
  for (int i : {1, 2, 7, 8, 9}) {
    EXPECT_EQ(ReadBytes(directory_.File(Numbered("out/GAMES.$Z0/f", i, ".$C"))), MorvexFile(i));
  }
}

TEST_F(ScanSalvage, UndamagedSetIsWhatMorvexGivesAndEndsWithZero) {
  const RunResult result = Scan({"--salvage", "-x", "out", "--json", "out.json", "whole"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
  EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find('\n')),
            "whole/GAMES.$Z0: GAMES: salvaged 4 volumes, 9 recovered, 0 lost, 0 ranges skipped "
            "(0 bytes)");
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(ReadBytes(directory_.File(Numbered("out/GAMES.$Z0/f", i, ".$C"))), MorvexFile(i));
  }
}

TEST_F(ScanSalvage, DamagedEntriesGoUnderDamagedAloneAndTheJsonListsEverything) {
  // One byte of f5's data (it begins at 4 x 25022 = 100088, 34808 bytes into volume 1), and the
  // checksum of volume 2's header.
  std::vector<uint8_t> volume1 = ReadBytes(directory_.File("coll/GAMES.$Z1"));
  volume1[17 + 34808 + 22 + 1000] ^= 0xFF;
  WriteBytes(directory_.File("coll/GAMES.$Z1"), volume1);
  std::vector<uint8_t> volume2 = ReadBytes(directory_.File("coll/GAMES.$Z2"));
  volume2[15] ^= 1;
  WriteBytes(directory_.File("coll/GAMES.$Z2"), volume2);
  const RunResult result =
      Scan({"--salvage", "--keep-damaged", "-x", "out", "--json", "out.json", "-j", "3", "coll"});
  EXPECT_EQ(result.exitStatus, 1) << result.standardError;
  EXPECT_EQ(ListDirectory(directory_.File("out/GAMES.$Z0")),
            (std::vector<std::string>{"damaged", "f1.$C", "f2.$C", "f3.$C", "f4.$C", "f6.$C",
                                      "f7.$C", "f8.$C", "f9.$C"}));
  EXPECT_EQ(ListDirectory(directory_.File("out/GAMES.$Z0/damaged")),
            std::vector<std::string>{"f5.$C"});
  std::vector<uint8_t> damaged = MorvexFile(5);
  damaged[17 + 1000] ^= 0xFF;
  EXPECT_EQ(ReadBytes(directory_.File("out/GAMES.$Z0/damaged/f5.$C")), damaged);
  const std::vector<uint8_t> json = ReadBytes(directory_.File("out.json"));
  const std::string text(json.begin(), json.end());
  EXPECT_NE(text.find("\"result\": \"crc\", \"volume\": 1, \"offset\": 34808"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"salvage\": {\"volumes\": [\"coll/GAMES.$Z2: read (checksum)\"], "
                      "\"skipped\": []}"),
            std::string::npos)
      << text;
  // The same bytes with one worker.
  const RunResult again =
      Scan({"--salvage", "--keep-damaged", "-x", "out1", "--json", "out1.json", "-j", "1", "coll"});
  EXPECT_EQ(again.standardOutput, result.standardOutput);
  EXPECT_EQ(ReadBytes(directory_.File("out1.json")), json);
}

// The set on a .trd image as morvex-image --as-is lays it down (volume 0 in sectors 16 to 270,
// volume 1 from 271), damaged: with a bad sector inside f1's data, f1 is lost and the rest come
// back; cut short 100 sectors into volume 1, what lies before the cut comes back, f4, which runs
// into it, is lost, and the sectors past the image's end are named, volume by volume (the last
// two lie wholly past it). Volumes are named as the reader names them on an image.
TEST_F(ScanSalvage, TrdImagesSpoiltOrCut) {
  ASSERT_NO_FATAL_FAILURE(WriteSetImage());
  const std::vector<uint8_t> trd = ReadBytes(directory_.File("disks/set.trd"));
  std::vector<uint8_t> spoilt = trd;
  // Byte 4096 of the image is byte 0 of volume 0's data.
  for (std::size_t i = 4096 + 10 * 256; i < 4096 + 11 * 256; ++i) spoilt[i] = 0xE5;
  const std::vector<uint8_t> cut(trd.begin(), trd.begin() + (16 + 255 + 100) * 256);
  struct Case {
    const char* what;
    const char* out;  // the folder extracted into
    const std::vector<uint8_t>& image;
    std::string output;
    std::vector<int> recovered;
  };
  const Case cases[] = {
      {"a bad sector",
       "out-spoilt",
       spoilt,
       "disks/set.trd: GAMES: salvaged 4 volumes, 8 recovered, 1 lost, 0 ranges skipped "
       "(0 bytes)\n"
       "  lost f1.$C at disks/set.trd/GAMES.$Z0, offset 0: crc\n"
       "1 archive (1 with errors), 9 entries: 8 good, 1 failed, 200000 bytes; 0 other files "
       "skipped; files: 8 written, 0 already there, 0 replaced, 0 kept\n",
       {2, 3, 4, 5, 6, 7, 8, 9}},
      {"cut short",
       "out-cut",
       cut,
       "disks/set.trd: GAMES: salvaged 2 volumes, 3 recovered, 1 lost, 1 range skipped "
       "(39680 bytes)\n"
       "  volume disks/set.trd/GAMES.$Z1: offset 25600, 39680 bytes past the image's end\n"
       "  volume disks/set.trd/GAMES.$Z2: offset 0, 65280 bytes past the image's end\n"
       "  volume disks/set.trd/GAMES.$Z3: offset 0, 29440 bytes past the image's end\n"
       "  volume disks/set.trd/GAMES.$Z1: read (sector-field, length, cut-short)\n"
       "  volume disks/set.trd/GAMES.$Z2: refused (no-data)\n"
       "  volume disks/set.trd/GAMES.$Z3: refused (no-data)\n"
       "  lost f4.$C at disks/set.trd/GAMES.$Z1, offset 9786: data missing\n"
       "  skipped disks/set.trd/GAMES.$Z1, offset 25600, 39680 bytes: cut-short\n"
       "1 archive (1 with errors), 4 entries: 3 good, 1 failed, 75000 bytes; 0 other files "
       "skipped; files: 3 written, 0 already there, 0 replaced, 0 kept\n",
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(directory_.File("disks/set.trd"), c.image);
    const std::string out = c.out;
    const RunResult result = Scan({"--salvage", "-x", out, "disks"});
    EXPECT_EQ(result.exitStatus, 1) << result.standardError;
    EXPECT_EQ(result.standardOutput, c.output);
    for (const int i : c.recovered) {
      EXPECT_EQ(ReadBytes(directory_.File(out + Numbered("/set.trd/GAMES/f", i, ".$C"))),
                MorvexFile(i))
          << i;
    }
  }
}

// The same set on images of the sector-level formats, written from that .trd: whole, it reads as
// the .trd does. With one sector of f1's data marked bad, the salvage reads on through it as
// through the .trd's spoilt sector: f1 comes back when the image kept its bytes (marked as read
// with a CRC error) and they pass the entry's check, is lost when they are spoilt or the sector
// has no data, and the other eight, in the rest of that volume and after it, come back; the bad
// sector is named, and the archive has errors all the same.
TEST_F(ScanSalvage, SectorImagesWithABadSectorInAVolume) {
  ASSERT_NO_FATAL_FAILURE(WriteSetImage());
  const std::vector<uint8_t> trd = ReadBytes(directory_.File("disks/set.trd"));
  ASSERT_EQ(unlink(directory_.File("disks/set.trd").c_str()), 0);
  constexpr std::size_t kBadSector = 16 + 10;  // track 1, sector 10: inside f1's data
  std::vector<uint8_t> spoilt = trd;
  for (std::size_t i = kBadSector * 256; i < (kBadSector + 1) * 256; ++i) spoilt[i] = 0xE5;
  struct Damage {
    const char* what;
    SectorPlan plan;
    bool spoilt;       // the sector's bytes on the image are not the ones written
    const char* word;  // how the image's sector is named
    bool f1Back;
  };
  const Damage damages[] = {
      {"damaged, bytes kept", {{kBadSector}, {}}, false, "damaged", true},
      {"damaged, bytes spoilt", {{kBadSector}, {}}, true, "damaged", false},
      {"without data", {{}, {kBadSector}}, false, "missing", false},
  };
  struct Format {
    const char* name;
    std::vector<uint8_t> (*make)(const std::vector<uint8_t>&, const SectorPlan&);
  };
  const Format formats[] = {
      {"set.fdi",
       [](const std::vector<uint8_t>& disk, const SectorPlan& plan) { return FdiOf(disk, plan); }},
      {"set.udi",
       [](const std::vector<uint8_t>& disk, const SectorPlan& plan) { return UdiOf(disk, plan); }},
      {"set.td0", [](const std::vector<uint8_t>& disk,
                     const SectorPlan& plan) { return Td0Of(disk, plan).front(); }},
      {"packed.td0",
       [](const std::vector<uint8_t>& disk, const SectorPlan& plan) {
         return Td0Of(disk, plan, Td0Options{true, 21, nullptr, 1}).front();
       }},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string path = std::string("disks/") + format.name;
    // Undamaged, the set reads whole.
    WriteBytes(directory_.File(path), format.make(trd, {}));
    const RunResult whole = Scan({"disks"});
    EXPECT_EQ(whole.exitStatus, 0) << whole.standardError;
    EXPECT_EQ(whole.standardOutput, path +
                                        ": GAMES: 4 volumes, 9 entries, 9 good, 0 failed\n"
                                        "1 archive, 9 entries: 9 good, 0 failed, 225000 bytes; 0 "
                                        "other files skipped\n");
    for (const Damage& damage : damages) {
      SCOPED_TRACE(damage.what);
      WriteBytes(directory_.File(path), format.make(damage.spoilt ? spoilt : trd, damage.plan));
      const std::string out =
          std::string("out-") + format.name + "-" + damage.word + (damage.spoilt ? "-spoilt" : "");
      const RunResult result = Scan({"--salvage", "-x", out, "disks"});
      EXPECT_EQ(result.exitStatus, 1) << result.standardError;
      const std::string recovered = damage.f1Back ? "9" : "8";
      EXPECT_EQ(
          result.standardOutput,
          path + ": GAMES: salvaged 4 volumes, " + recovered + " recovered, " +
              (damage.f1Back ? "0" : "1") + " lost, 0 ranges skipped (0 bytes)\n" + "  volume " +
              path + "/GAMES.$Z0: offset 2560, 256 bytes " + damage.word + "\n" +
              (damage.f1Back ? "" : "  lost f1.$C at " + path + "/GAMES.$Z0, offset 0: crc\n") +
              "1 archive (1 with errors), 9 entries: " + recovered + " good, " +
              (damage.f1Back ? "0" : "1") + " failed, " + (damage.f1Back ? "225000" : "200000") +
              " bytes; 0 other files skipped; files: " + recovered +
              " written, 0 already there, 0 replaced, 0 kept\n");
      for (int i = damage.f1Back ? 1 : 2; i <= 9; ++i) {
        EXPECT_EQ(
            ReadBytes(directory_.File(out + "/" + format.name + Numbered("/GAMES/f", i, ".$C"))),
            MorvexFile(i))
            << i;
      }
      EXPECT_EQ(FileExists(directory_.File(out + "/" + format.name + "/GAMES/f1.$C")),
                damage.f1Back);
    }
    ASSERT_EQ(unlink(directory_.File(path).c_str()), 0);
  }
}

TEST_F(ScanSalvage, KeepDamagedNeedsSalvageAndExtraction) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--keep-damaged", "-x", "out", "coll"},
        std::vector<std::string>{"--salvage", "--keep-damaged", "coll"}}) {
    const RunResult result = Scan(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.standardError.find("--keep-damaged"), std::string::npos);
  }
}

}  // namespace
}  // namespace morvex::testing
