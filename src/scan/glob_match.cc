// glob_match.cc: the pattern matcher, with one point to return to after a '*' (enough, since a
// later '*' can only widen what the earlier one left).
#include "scan/glob_match.h"

#include <cstddef>

namespace morvex {
namespace {

// Matches the set starting at glob[i] ('[' already seen at i - 1) against `c`. Sets `end` to
// the index after ']'; returns false for `end` 0 when the set is not closed (then '[' is a plain
// character).
bool MatchSet(const std::string& glob, std::size_t i, char c, std::size_t& end) {
  bool negate = false;
  if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) {
    negate = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  while (i < glob.size() && (glob[i] != ']' || first)) {
    first = false;
    char low = glob[i];
    if (low == '\\' && i + 1 < glob.size()) low = glob[++i];
    char high = low;
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      high = glob[i + 2];
      if (high == '\\' && i + 3 < glob.size()) {
        high = glob[i + 3];
        ++i;
      }
      i += 2;
    }
    if (static_cast<unsigned char>(low) <= static_cast<unsigned char>(c) &&
        static_cast<unsigned char>(c) <= static_cast<unsigned char>(high)) {
      matched = true;
    }
    ++i;
  }
  if (i >= glob.size()) {
    end = 0;
    return false;
  }
  end = i + 1;
  return matched != negate;
}

}  // namespace

bool GlobMatches(const std::string& glob, const std::string& name) {
  std::size_t g = 0;
  std::size_t n = 0;
  std::size_t starGlob = std::string::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    bool step = false;
    if (g < glob.size()) {
      const char p = glob[g];
      if (p == '*') {
        starGlob = ++g;
        starName = n;
        continue;
      }
      if (p == '?') {
        ++g;
        ++n;
        continue;
      }
      if (p == '[') {
        std::size_t end = 0;
        const bool matched = MatchSet(glob, g + 1, name[n], end);
        if (end != 0) {
          if (matched) {
            g = end;
            ++n;
            continue;
          }
        } else if (name[n] == '[') {
          step = true;
        }
      } else if (p == '\\' && g + 1 < glob.size()) {
        if (glob[g + 1] == name[n]) {
          g += 2;
          ++n;
          continue;
        }
      } else if (p == name[n]) {
        step = true;
      }
    }
    if (step) {
      ++g;
      ++n;
      continue;
    }
    if (starGlob == std::string::npos) return false;
    g = starGlob;
    n = ++starName;
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace morvex
