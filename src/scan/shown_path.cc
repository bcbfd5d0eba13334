// shown_path.cc: the report's separator and the JSON's.
#include "scan/shown_path.h"

namespace morvex {

std::string ShownJoin(char separator, const std::string& folder, const std::string& name) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/' && joined.back() != separator) joined += separator;
  for (const char c : name) joined += c == '/' ? separator : c;
  return joined;
}

std::string JsonPath(const std::string& path) {
#if defined(_WIN32)
  std::string json = path;
  for (char& c : json) {
    if (c == '\\') c = '/';
  }
  return json;
#else
  return path;
#endif
}

}  // namespace morvex
