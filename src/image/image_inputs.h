// image_inputs.h: what one INPUT of morvex-image is and the files it brings: an .scl or .trd
// image (by its extension), a Kelpa archive (a name ending in .$Z or .$Zn, or a name that is not
// a file, resolved as morvex resolves it), a container of such files (zip, 7z, tar, ..., a single
// gzipped image), or else a Hobeta file.
#pragma once

#include "image/image_contents.h"
#include "platform/platform.h"

namespace morvex {

// Adds the files of `input` to `contents`. An input that cannot be opened or read, or that is
// not what its name says, is reported on standard error and left out.
void AddInput(Host& host, const char* input, ImageContents& contents);

}  // namespace morvex
