// entry_packer_test.cc: one TR-DOS file made into an archive entry: the bytes it holds, the
// method and table set chosen, the header, and the packed data unpacked again by the decoder.
#include "packer/entry_packer.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "explode/crc32.h"
#include "support/test_data.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

// A TR-DOS file of `content` with the given values, its data zero-filled to whole sectors.
TrdosFile MakeFile(uint8_t type, uint16_t start, uint16_t length, uint8_t sectors,
                   const std::vector<uint8_t>& content) {
  TrdosFile file;
  const std::string name = "ENTRY   ";
  std::copy(name.begin(), name.end(), file.name.begin());
  file.type = type;
  file.start = start;
  file.length = length;
  file.sectors = sectors;
  file.data = content;
  file.data.resize(sectors * 256u, 0);
  return file;
}

TrdosFile CodeFile(const std::vector<uint8_t>& content) {
  const auto size = static_cast<uint16_t>(content.size());
  return MakeFile('C', 32768, size, static_cast<uint8_t>((content.size() + 255) / 256), content);
}

// The size rules are the reader's (tested with it); here only that the file's values reach them.
TEST(EntryPacker, UnpackedSizeFollowsTheReadersRules) {
  struct Case {
    const char* what;
    uint8_t type;
    uint16_t start, length;
    uint8_t sectors;
    uint32_t expected;
  };
  const Case cases[] = {
      {"B: start + 4", 'B', 1000, 0, 4, 1004},
      {"b: length, not start", 'b', 1000, 300, 2, 300},
      {"C: one sector too many", 'C', 0, 6912, 28, 7168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EntryUnpackedSize(MakeFile(c.type, c.start, c.length, c.sectors, {})), c.expected);
  }
}

// Packs `file` and checks the entry against what a reader will do with it: header fields, CRC,
// and for an imploded entry the decoder's output.
PackedEntry PackAndCheck(Packer& packer, const TrdosFile& file) {
  PackedEntry entry;
  EXPECT_EQ(PackEntry(packer, file, entry), 0);
  const uint8_t* header = entry.header.data();
  EXPECT_TRUE(std::equal(file.name.begin(), file.name.end(), header));
  EXPECT_EQ(header[8], file.type);
  EXPECT_EQ(ReadLittle16(header + 9), file.start);
  EXPECT_EQ(ReadLittle16(header + 11), file.length);
  EXPECT_EQ(header[13], file.sectors);
  EXPECT_EQ(ReadLittle16(header + 14), entry.packed.size());
  EXPECT_EQ(ReadLittle32(header + 16), EntryCrc(file.data.data(), entry.unpackedSize));
  EXPECT_EQ(header[20], entry.method);
  EXPECT_EQ(header[21], entry.flags);
  const std::vector<uint8_t> expected(file.data.begin(), file.data.begin() + entry.unpackedSize);
  if (entry.method == kStored) {
    EXPECT_EQ(entry.packed, expected);
  } else {
    EXPECT_EQ(entry.method, kImplode);
    EXPECT_EQ(ChooseTableSet(entry.flags, entry.unpackedSize), entry.set);
    MemoryHost host;
    const testing::ExplodeRun run =
        testing::RunExplode(entry.packed, entry.flags, entry.unpackedSize, host);
    EXPECT_EQ(run.result, DecodeResult::Finished);
    EXPECT_EQ(run.outputCount, entry.unpackedSize);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), run.output.begin()));
  }
  return entry;
}

TEST(EntryPacker, ChoosesTheSmallestMethodAndTableSet) {
  struct Case {
    const char* what;
    std::vector<uint8_t> content;
    uint8_t method;
    TableSet set;
  };
  const std::vector<uint8_t> manual = testing::ReadTestData("zx/text-sped52.txt");
  const Case cases[] = {
      {"random bytes stay stored", testing::SeededBytes(11, 4000), kStored, TableSet::Binary},
      {"one byte stays stored", {0x55}, kStored, TableSet::Binary},
      // These nine bytes implode to exactly nine: a tie, which stored wins.
      {"a tie stays stored",
       {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00},
       kStored,
       TableSet::Binary},
      // Matches of 321 bytes with a 6-bit length code beat the binary set's 320 with 10 bits.
      {"zeros implode in the long-text set", std::vector<uint8_t>(6912, 0), kImplode,
       TableSet::LongText},
      {"a screen implodes in the binary set", testing::ReadTestData("zx/screen-navidad.scr"),
       kImplode, TableSet::Binary},
      {"a long manual implodes in the long-text set", manual, kImplode, TableSet::LongText},
  };
  Packer packer;
  StartPacker(packer, ParseMode::Optimal, MethodChoice::Smallest);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PackedEntry entry = PackAndCheck(packer, CodeFile(c.content));
    EXPECT_EQ(entry.method, c.method);
    EXPECT_EQ(entry.set, c.set);
    EXPECT_EQ(entry.flags, c.set == TableSet::Binary ? 0 : 1);
    EXPECT_LE(entry.packed.size(), c.content.size());
  }
}

TEST(EntryPacker, TheTieIsATie) {
  // The case above is a tie only if imploding these bytes takes nine bytes.
  Packer packer;
  StartPacker(packer, ParseMode::Optimal, MethodChoice::ImplodeBinary);
  const PackedEntry imploded =
      PackAndCheck(packer, CodeFile({0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00}));
  EXPECT_EQ(imploded.method, kImplode);
  EXPECT_EQ(imploded.packed.size(), 9u);
}

TEST(EntryPacker, ForcedMethodsAreTaken) {
  const std::vector<uint8_t> manual = testing::ReadTestData("zx/text-sped52.txt");
  const std::vector<uint8_t> shortManual(manual.begin(), manual.begin() + 5631);
  const std::vector<uint8_t> exactManual(manual.begin(), manual.begin() + 5632);
  struct Case {
    const char* what;
    MethodChoice choice;
    std::vector<uint8_t> content;
    uint8_t method;
    TableSet set;
  };
  const Case cases[] = {
      {"stored", MethodChoice::Stored, std::vector<uint8_t>(3000, 0), kStored, TableSet::Binary},
      {"implode, random", MethodChoice::Implode, testing::SeededBytes(12, 3000), kImplode,
       TableSet::Binary},
      {"binary for a text", MethodChoice::ImplodeBinary, manual, kImplode, TableSet::Binary},
      {"text, 5631 bytes: short", MethodChoice::ImplodeText, shortManual, kImplode,
       TableSet::ShortText},
      {"text, 5632 bytes: long", MethodChoice::ImplodeText, exactManual, kImplode,
       TableSet::LongText},
      {"text, empty", MethodChoice::ImplodeText, {}, kImplode, TableSet::ShortText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Packer packer;
    StartPacker(packer, ParseMode::Optimal, c.choice);
    const PackedEntry entry = PackAndCheck(packer, CodeFile(c.content));
    EXPECT_EQ(entry.method, c.method);
    EXPECT_EQ(entry.set, c.set);
  }
}

TEST(EntryPacker, GreedyModePacksToo) {
  Packer greedy;
  StartPacker(greedy, ParseMode::Greedy, MethodChoice::Smallest);
  Packer optimal;
  StartPacker(optimal, ParseMode::Optimal, MethodChoice::Smallest);
  const TrdosFile file = CodeFile(testing::ReadTestData("zx/code-memoedit4.bin"));
  const PackedEntry fast = PackAndCheck(greedy, file);
  const PackedEntry best = PackAndCheck(optimal, file);
  EXPECT_EQ(fast.method, kImplode);
  EXPECT_LT(best.packed.size(), fast.packed.size());
}

TEST(EntryPacker, ForcedImplodeThatOutgrowsAnEntryIsRefused) {
  Packer packer;
  StartPacker(packer, ParseMode::Optimal, MethodChoice::Implode);
  PackedEntry entry;
  EXPECT_EQ(PackEntry(packer, CodeFile(testing::SeededBytes(13, 65280)), entry), 1);
  EXPECT_GT(entry.packed.size(), kEntryBufferSize);
}

TEST(EntryPacker, SaysWhenBytesPastTheEntryAreNotZero) {
  Packer packer;
  StartPacker(packer, ParseMode::Optimal, MethodChoice::Smallest);
  // A BASIC file of 100 bytes (start 96) in one sector: bytes 100 to 255 do not travel.
  TrdosFile file = MakeFile('B', 96, 96, 1, std::vector<uint8_t>(100, 0x31));
  EXPECT_FALSE(PackAndCheck(packer, file).droppedNonZero);
  file.data[255] = 1;
  const PackedEntry entry = PackAndCheck(packer, file);
  EXPECT_EQ(entry.unpackedSize, 100u);
  EXPECT_TRUE(entry.droppedNonZero);
}

TEST(EntryPacker, EveryEdgeSizeRoundTrips) {
  Packer packer;
  StartPacker(packer, ParseMode::Optimal, MethodChoice::Smallest);
  for (uint32_t size : {0u, 1u, 2u, 255u, 256u, 5631u, 5632u, 32768u, 65280u}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> content = testing::SeededBytes(size, size, 4);
    PackAndCheck(packer, CodeFile(content));
  }
}

}  // namespace
}  // namespace morvex
