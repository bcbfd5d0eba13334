// archive_name.cc: the archive's mode from its name's extension.
#include "archive/archive_name.h"

namespace morvex {

// Only the last point of the last path component counts.
ArchiveMode ModeFromExtension(const char* name, std::size_t length) {
  for (std::size_t i = length; i-- > 0;) {
    const char c = name[i];
    if (c == '/' || c == '\\') return ArchiveMode::Unresolved;
    if (c != '.') continue;
    const char* rest = name + i + 1;
    const std::size_t restLength = length - i - 1;
    if (restLength < 2 || rest[0] != '$' || (rest[1] != 'Z' && rest[1] != 'z')) {
      return ArchiveMode::Unresolved;
    }
    if (restLength == 2) return ArchiveMode::Single;
    if (restLength == 3 && rest[2] >= '0' && rest[2] <= '9') return ArchiveMode::MultiVolume;
    return ArchiveMode::Unresolved;
  }
  return ArchiveMode::Unresolved;
}

}  // namespace morvex
