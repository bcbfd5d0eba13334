// basic_program.cc: program lines for the tests.
#include "support/basic_program.h"

#include <algorithm>

namespace morvex::testing {

std::vector<uint8_t> BasicLine(int number, std::vector<uint8_t> text, int statedLength) {
  text.push_back(0x0D);
  const int length = statedLength >= 0 ? statedLength : static_cast<int>(text.size());
  std::vector<uint8_t> line(4 + text.size());
  line[0] = static_cast<uint8_t>(number >> 8);
  line[1] = static_cast<uint8_t>(number);
  line[2] = static_cast<uint8_t>(length);
  line[3] = static_cast<uint8_t>(length >> 8);
  std::copy(text.begin(), text.end(), line.begin() + 4);
  return line;
}

}  // namespace morvex::testing
