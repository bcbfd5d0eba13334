// disk_listing.h: morvex-image's two readings of one disk image of any kind: -l lists its
// catalogue, -x writes its files out as Hobeta files (or their data alone). Reading images is
// the registry's; writing images is the rest of the program's.
#pragma once

#include "image/image_command_line.h"
#include "platform/platform.h"

namespace morvex {

// Lists the catalogue of commandLine.image on standard output: a line on the image, then one
// per file (number, name, type, start, length, sectors, place; deleted files and files that lost
// sectors marked). Returns kImageComplete, kImageIncomplete when a live file is not whole, or
// kImageNotWritten when the image cannot be read.
[[nodiscard]] int ListDiskImage(Host& host, const ImageCommandLine& commandLine);

// Writes the live files of commandLine.image into commandLine.folder: each whole file as the
// Hobeta file morvex would name (NAME.$T, or with --raw its data alone as NAME.T), under the
// first of its names that nothing has taken; a file that lost sectors is named on standard error
// and left out. Returns kImageComplete, kImageIncomplete when a file was left out, or
// kImageNotWritten when the image cannot be read or a file cannot be written.
[[nodiscard]] int ExtractDiskImage(Host& host, const ImageCommandLine& commandLine);

}  // namespace morvex
