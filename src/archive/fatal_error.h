// fatal_error.h: the numbers of the fatal errors that end a run. Every layer returns them
// unchanged; only the front end turns one into its message and the process's exit status.
#pragma once

namespace morvex {

enum FatalError : int {
  kCantOpenArchive = 1,     // "can't open archive %s"
  kInvalidHobeta = 2,       // "invalid Hobeta file %s"
  kUnexpectedEnd = 3,       // "unexpected archive end"
  kMissingVolume = 4,       // "probably missing volume %s"
  kTooManyVolumes = 5,      // "too long archive (10 volumes max!)"
  kNotAnArchive = 6,        // "%s isn't a Kelpa archive!"
  kInsufficientMemory = 7,  // "insufficient memory"
  kCantCreate = 8,          // "can't create %s (disk is fool?)"
};

// Results of the stream and entry readers besides the FatalError numbers.
inline constexpr int kReadDone = -1;  // everything asked for was delivered
inline constexpr int kReadEnd = 0;    // the archive ended cleanly before the request

}  // namespace morvex
