// scl_container_test.cc: the .scl reader on containers built here: good ones, and truncated
// or damaged ones.
#include "trdos/scl_container.h"

#include <gtest/gtest.h>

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

TEST(SclContainer, EveryTruncationIsRefused) {
  const std::vector<uint8_t> whole =
      MakeScl({{"a       ", 'C', 0, 256, 1, 7}, {"b       ", 'C', 0, 10, 1, 8}});
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + size);  // exactly `size`
    std::vector<TrdosFile> files;
    EXPECT_EQ(ReadSclContainer(bytes.data(), bytes.size(), files),
              size < 8 ? kSclNoSignature : kSclTruncated);
    EXPECT_TRUE(files.empty());
  }
}

TEST(SclContainer, DamagedContainersAreRefused) {
  const std::vector<uint8_t> good = MakeScl({{"a       ", 'C', 0, 256, 1, 7}});
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> badSum = good;
  badSum[20] ^= 0x40;
  std::vector<uint8_t> badSignature = good;
  badSignature[0] = 's';
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    int expected;
  };
  const Case cases[] = {{"a byte after the sum", trailing, kSclTrailingBytes},
                        {"a catalogue byte changed", badSum, kSclBadChecksum},
                        {"lower-case signature", badSignature, kSclNoSignature}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrdosFile> files;
    EXPECT_EQ(ReadSclContainer(c.bytes.data(), c.bytes.size(), files), c.expected);
    EXPECT_TRUE(files.empty());
  }
}

}  // namespace
}  // namespace morvex
