// archive_name.h: what the name of an archive file says by its extension alone: a single
// archive NAME.$Z, a volume NAME.$Zn of a set, or neither. Opening the files is left to others.
#pragma once

#include <cstddef>

#include "archive/volume_stream.h"

namespace morvex {

// What the extension of the last path component says: Single for ".$Z" or ".$z", MultiVolume
// for that and one digit, Unresolved for anything else (no extension, another one, a name whose
// last '.' lies before a '/' or '\\').
[[nodiscard]] ArchiveMode ModeFromExtension(const char* name, std::size_t length);

}  // namespace morvex
