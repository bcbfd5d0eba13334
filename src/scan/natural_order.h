// natural_order.h: names in the order people number them: runs of digits compare as numbers,
// so disk2.trd comes before disk10.trd.
#pragma once

#include <string>

namespace morvex {

// True when `left` comes before `right`: digit runs by their value (then by their length, so
// that 01 follows 1), other characters by their byte values; equal under that rule, by bytes.
[[nodiscard]] bool NaturalLess(const std::string& left, const std::string& right);

}  // namespace morvex
