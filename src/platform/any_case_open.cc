// any_case_open.cc: the exact name, else the one name that differs only in case.
#include "platform/any_case_open.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace morvex {

bool EqualIgnoringAsciiCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool OpenExistingFileAnyCase(Host& host, char* name, FileHandle& file) {
  if (host.OpenExistingFile(name, file)) return true;
  std::string found(std::strlen(name), '\0');
  if (host.FindNameIgnoringCase(name, found.data()) != CaseMatch::One) return false;
  if (!host.OpenExistingFile(found.c_str(), file)) return false;
  // The same length: the name's own terminator stays where it is.
  std::copy(found.begin(), found.end(), name);
  return true;
}

}  // namespace morvex
