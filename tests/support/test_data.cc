// test_data.cc: reading tests/data/, with zlib for the gzipped files.
#include "support/test_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/run_binary.h"

namespace morvex::testing {

std::string TestDataPath(const std::string& name) {
  return std::string(MORVEX_SOURCE_DIR) + "/tests/data/" + name;
}

std::vector<uint8_t> ReadTestData(const std::string& name) {
  const std::string path = TestDataPath(name);
  if (name.size() < 3 || name.compare(name.size() - 3, 3, ".gz") != 0) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.empty()) << "cannot read " << path;
    return bytes;
  }
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  int got = 0;
  while ((got = gzread(file, block, sizeof block)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  const bool damaged = got < 0;
  gzclose(file);
  if (damaged) {
    ADD_FAILURE() << "damaged gzip file " << path;
    return {};
  }
  return bytes;
}

}  // namespace morvex::testing
