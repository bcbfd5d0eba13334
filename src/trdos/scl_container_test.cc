// scl_container_test.cc: the .scl reader on containers built here: good ones, and truncated
// or damaged ones.
#include "trdos/scl_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace morvex {
namespace {

struct SclFile {
  std::string name;  // 8 characters
  uint8_t type;
  uint16_t start, length;
  uint8_t sectors;
  uint8_t fill;  // every data byte
};

// "SINCLAIR", the count, the 14-byte entries, the data and the sum of all bytes before it.
std::vector<uint8_t> MakeScl(const std::vector<SclFile>& files) {
  std::vector<uint8_t> bytes = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};
  bytes.push_back(static_cast<uint8_t>(files.size()));
  for (const SclFile& file : files) {
    bytes.insert(bytes.end(), file.name.begin(), file.name.end());
    bytes.push_back(file.type);
    bytes.push_back(file.start & 0xFF);
    bytes.push_back(file.start >> 8);
    bytes.push_back(file.length & 0xFF);
    bytes.push_back(file.length >> 8);
    bytes.push_back(file.sectors);
  }
  for (const SclFile& file : files) bytes.insert(bytes.end(), file.sectors * 256u, file.fill);
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back((sum >> shift) & 0xFF);
  return bytes;
}

TEST(SclContainer, ReadsEveryFileInOrder) {
  const std::vector<uint8_t> bytes = MakeScl({{"boot    ", 'B', 300, 296, 2, 0x11},
                                              {"\x01"
                                               "old    ",
                                               'C', 0, 256, 1, 0x22},
                                              {"screen  ", 'C', 16384, 6912, 27, 0x33}});
  std::vector<TrdosFile> files;
  ASSERT_EQ(ReadSclContainer(bytes.data(), bytes.size(), files), kTrdosOk);
  ASSERT_EQ(files.size(), 2u);  // the deleted one is skipped, its sector passed over
  EXPECT_EQ(std::string(files[0].name.begin(), files[0].name.end()), "boot    ");
  EXPECT_EQ(files[0].type, 'B');
  EXPECT_EQ(files[0].start, 300);
  EXPECT_EQ(files[0].length, 296);
  EXPECT_EQ(files[0].data, std::vector<uint8_t>(512, 0x11));
  EXPECT_EQ(std::string(files[1].name.begin(), files[1].name.end()), "screen  ");
  EXPECT_EQ(files[1].start, 16384);
  EXPECT_EQ(files[1].data, std::vector<uint8_t>(27 * 256, 0x33));
}

TEST(SclContainer, EmptyContainerHasNoFiles) {
  const std::vector<uint8_t> bytes = MakeScl({});
  ASSERT_EQ(bytes.size(), 13u);
  std::vector<TrdosFile> files;
  EXPECT_EQ(ReadSclContainer(bytes.data(), bytes.size(), files), kTrdosOk);
  EXPECT_TRUE(files.empty());
}

TEST(SclContainer, EveryTruncationIsReadAsFarAsItGoes) {
  const std::vector<uint8_t> whole =
      MakeScl({{"a       ", 'C', 0, 256, 1, 7}, {"b       ", 'C', 0, 10, 2, 8}});
  constexpr std::size_t kDataStart = 8 + 1 + 2 * 14;
  constexpr std::size_t kSumStart = kDataStart + 3 * 256;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    // Exactly `size` bytes on the heap, so that a read past them is seen.
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(size));
    DiskCatalogue catalogue;
    const int result = ReadSclCatalogue(bytes.data(), bytes.size(), catalogue);
    if (size < 8) {
      EXPECT_EQ(result, kSclNoSignature);
      continue;
    }
    if (size < kDataStart) {
      EXPECT_EQ(result, kSclTruncated);
      continue;
    }
    ASSERT_EQ(result, kTrdosOk);
    ASSERT_EQ(catalogue.files.size(), 2u);
    // Whole sectors only: a partial one is cut with the rest.
    const std::size_t sectors = std::min<std::size_t>((size - kDataStart) / 256, 3);
    EXPECT_EQ(catalogue.files[0].cutSectors, sectors >= 1 ? 0 : 1);
    EXPECT_EQ(catalogue.files[1].cutSectors,
              2 - std::min<std::size_t>(2, sectors - std::min<std::size_t>(sectors, 1)));
    if (sectors >= 1) {
      EXPECT_EQ(catalogue.files[0].data, std::vector<uint8_t>(256, 7));
    }
    // The check sum is looked for once the files are whole.
    if (size >= kSumStart) {
      EXPECT_EQ(catalogue.notes, std::vector<std::string>{TrdosErrorMessage(kSclNoChecksum)});
    } else {
      EXPECT_TRUE(catalogue.notes.empty());
    }
  }
}

TEST(SclContainer, DamageAroundTheFilesIsNotedAndTheFilesRead) {
  const std::vector<uint8_t> good = MakeScl({{"a       ", 'C', 0, 256, 1, 7}});
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  trailing.push_back(0);
  std::vector<uint8_t> badSum = good;
  badSum[20] ^= 0x40;  // a data byte
  std::vector<uint8_t> noSum(good.begin(), good.end() - 4);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"whole", good, {}},
      {"bytes after the sum",
       trailing,
       {"damaged .scl container: bytes follow its check sum (2 bytes)"}},
      {"a byte changed", badSum, {"damaged .scl container: its check sum does not match"}},
      {"no sum", noSum, {"damaged .scl container: it has no check sum"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskCatalogue catalogue;
    ASSERT_EQ(ReadSclCatalogue(c.bytes.data(), c.bytes.size(), catalogue), kTrdosOk);
    EXPECT_EQ(catalogue.notes, c.notes);
    ASSERT_EQ(catalogue.files.size(), 1u);
    EXPECT_TRUE(IsWholeFile(catalogue.files[0]));
  }
  std::vector<uint8_t> badSignature = good;
  badSignature[0] = 's';
  std::vector<TrdosFile> files;
  EXPECT_EQ(ReadSclContainer(badSignature.data(), badSignature.size(), files), kSclNoSignature);
  EXPECT_TRUE(files.empty());
}

TEST(SclContainer, MoreSectorsThanADiskHoldsAreRead) {
  // Ten files of 255 sectors: 2550, more than the 2544 of a standard disk.
  std::vector<SclFile> many(10, SclFile{"big     ", 'C', 0, 65280, 255, 5});
  const std::vector<uint8_t> bytes = MakeScl(many);
  std::vector<TrdosFile> files;
  ASSERT_EQ(ReadSclContainer(bytes.data(), bytes.size(), files), kTrdosOk);
  EXPECT_EQ(files.size(), 10u);
}

}  // namespace
}  // namespace morvex
