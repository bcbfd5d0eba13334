// basic_program.h: BASIC program lines as the Spectrum stores them, for the tests of listings.
#pragma once

#include <cstdint>
#include <vector>

namespace morvex::testing {

// One program line: its number high byte first, its length low byte first (`statedLength` in
// place of the true one when it is given), `text`, then the line end 0x0D.
[[nodiscard]] std::vector<uint8_t> BasicLine(int number, std::vector<uint8_t> text,
                                             int statedLength = -1);

}  // namespace morvex::testing
