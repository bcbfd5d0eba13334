// image_contents.h: the files bound for the image, gathered input by input, with where each
// came from, the label the first archive offers and a count of what was left out. Decides which
// files may go on a disk at all and warns of duplicate names; reading inputs is left to others.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr char kImageProgram[] = "morvex-image";

struct ImageContents {
  std::vector<TrdosFile> files;
  std::vector<std::string> origins;  // the input each file came from, as typed
  bool verbose = false;              // name every file added, on standard error
  bool asIs = false;                 // Hobeta files, archive volumes too, go on as they are
  bool haveArchiveLabel = false;     // an archive has offered its own name as the label
  std::array<uint8_t, kTrdosNameSize> archiveLabel{};  // the archive's own name
  int leftOut = 0;  // inputs and files that were reported and left out
};

// The TR-DOS name of a file as messages show it: quoted, trailing blanks cut, a point and the
// type, unprintable bytes as '?' ("\"MY GAME.B\"").
[[nodiscard]] std::string QuotedTrdosName(const std::array<uint8_t, kTrdosNameSize>& name,
                                          uint8_t type);

// Adds `file` from `origin`. A name whose first byte is 0 (which TR-DOS reads as the end of
// the catalogue) or 1 (a deleted file) is reported and left out. A file with the name and type
// of one added before is kept, with a warning: TR-DOS allows it and finds the first.
void AddToImage(Host& platform, ImageContents& contents, TrdosFile file, const std::string& origin);

}  // namespace morvex
