// natural_order.cc: the comparison of names with numbers in them.
#include "scan/natural_order.h"

#include <cstddef>

namespace morvex {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1 for the natural comparison alone.
int CompareNatural(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      std::size_t startA = i;
      std::size_t startB = j;
      while (startA + 1 < endA && a[startA] == '0') ++startA;
      while (startB + 1 < endB && b[startB] == '0') ++startB;
      const std::size_t lengthA = endA - startA;
      const std::size_t lengthB = endB - startB;
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      const int digits = a.compare(startA, lengthA, b, startB, lengthB);
      if (digits != 0) return digits < 0 ? -1 : 1;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool NaturalLess(const std::string& left, const std::string& right) {
  const int order = CompareNatural(left, right);
  if (order != 0) return order < 0;
  return left < right;
}

}  // namespace morvex
