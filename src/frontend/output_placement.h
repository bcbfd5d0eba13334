// output_placement.h: putting an output file into a held folder among morvex's candidate names
// (NAME, NAME0 ... NAMEz) so that a run again duplicates nothing: a file with exactly its bytes
// under one of the names is left as it is, a differing one under the name is given a new name,
// replaced whole or kept, as the caller asks. Never writes through a link. Wording the outcome
// is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace morvex {

// What to do where a file that differs from the output stands under its name.
enum class ExistingFiles : uint8_t {
  NewName,    // the next free candidate name, as morvex names its files
  Overwrite,  // replaced: the output written whole under a name of its own, then renamed over it
  NoClobber,  // left as it is, and the output not written
};

enum class Placed : uint8_t {
  Written,       // under a name that was free
  AlreadyThere,  // a file with exactly these bytes stands under one of the names
  Replaced,      // Overwrite: the differing file under the name was replaced
  Kept,          // NoClobber: the differing file under the name was left as it is
  NoName,        // all the names are taken, by others
  CantWrite,     // the file could not be created or written whole (none is left behind)
  CantReplace,   // Overwrite: the rename over the old file failed (the old one is as it was)
};

struct Placement {
  Placed placed = Placed::NoName;
  std::string name;  // where the bytes are now, or the name that could not be written
};

// The candidate names of an output, in order: `stem` + `tail`, then with each of morvex's
// suffix characters after the tail (NAME.$T0: `suffixAfterStem` false) or after the stem
// (NAME0.trd: true).
[[nodiscard]] std::vector<std::string> OutputCandidates(const std::string& stem,
                                                        const std::string& tail,
                                                        bool suffixAfterStem);

// Puts the `count` bytes at `bytes` into the held `folder` under the first of `candidates`, as
// `existing` says for a differing file under it. A link is never taken for a file with the same
// bytes, and with Overwrite is replaced itself; a folder under the name is never replaced (the
// output takes the next free name, or with NoClobber is kept out).
[[nodiscard]] Placement PlaceOutputFile(Host& host, FolderHandle& folder,
                                        const std::vector<std::string>& candidates,
                                        const uint8_t* bytes, std::size_t count,
                                        ExistingFiles existing);

}  // namespace morvex
