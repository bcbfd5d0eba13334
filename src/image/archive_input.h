// archive_input.h: the files of a Kelpa archive, for the image: each entry unpacked and checked
// with the same reader, decoder and CRC check as morvex's, a good one added as the file morvex
// would extract, a bad one reported by name and left out.
#pragma once

#include "image/image_contents.h"
#include "platform/platform.h"

namespace morvex {

// Resolves `input` as morvex resolves an archive name (NAME tries NAME.$Z then NAME.$Z0;
// NAME.$Z only itself; NAME.$Zn the volumes from NAME.$Z0) and adds its good entries. Entries
// of an unknown method, that do not unpack, or that fail their CRC check are reported and left
// out; so are the rest of an archive that ends in a fatal error (a truncated archive, a missing
// volume), after the entries before it. The first archive whose first volume opens offers its
// own name as the disk label.
void AddArchive(Host& host, const char* input, ImageContents& contents);

}  // namespace morvex
