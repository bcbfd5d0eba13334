// glob_match.h: shell-style name patterns as fnmatch reads them without flags: '*' any run of
// characters, '?' any one, [abc], [a-z] and [!a] (or [^a]) one of a set, '\' takes the next
// character as it is; case counts.
#pragma once

#include <string>

namespace morvex {

// True when all of `name` matches `glob`.
[[nodiscard]] bool GlobMatches(const std::string& glob, const std::string& name);

}  // namespace morvex
