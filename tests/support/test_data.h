// test_data.h: the files under tests/data/ (see its SOURCES.md), read whole; gzipped ones are
// unpacked in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

// Path of `name` under tests/data/ of the source tree.
std::string TestDataPath(const std::string& name);

// The bytes of tests/data/`name`, unpacked when the name ends in ".gz". A missing or damaged
// file fails the current test and gives an empty vector.
std::vector<uint8_t> ReadTestData(const std::string& name);

}  // namespace morvex::testing
