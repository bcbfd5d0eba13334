// fatal_error.h: the results of the archive reader: the numbered fatal errors that end a run,
// and what a read of the archive stream comes to. Every layer passes them up unchanged; only
// the session layer turns a FatalError into its message, and a program into its exit status.
#pragma once

namespace morvex {

// The numbers are the exit statuses and index the message table: they never change.
enum FatalError : int {
  kNoFatalError = 0,        // the step succeeded
  kCantOpenArchive = 1,     // "can't open archive %s"
  kInvalidHobeta = 2,       // "invalid Hobeta file %s"
  kUnexpectedEnd = 3,       // "unexpected archive end"
  kMissingVolume = 4,       // "probably missing volume %s"
  kTooManyVolumes = 5,      // "too long archive (10 volumes max!)"
  kNotAnArchive = 6,        // "%s isn't a Kelpa archive!"
  kInsufficientMemory = 7,  // "insufficient memory"
  kCantCreate = 8,          // "can't create %s (disk is fool?)"
};

// What a read of the stream or of an entry comes to: everything delivered, the clean end of the
// archive, or one of the reader's fatal errors under its own number.
enum StreamResult : int {
  kReadDone = -1,  // everything asked for was delivered
  kReadEnd = 0,    // the archive ended cleanly before the request
  kReadCantOpenArchive = kCantOpenArchive,
  kReadInvalidHobeta = kInvalidHobeta,
  kReadUnexpectedEnd = kUnexpectedEnd,
  kReadMissingVolume = kMissingVolume,
  kReadTooManyVolumes = kTooManyVolumes,
  kReadNotAnArchive = kNotAnArchive,
};

// The two conversions between the reader's results, made here and nowhere else. A reader's
// FatalError (1 to 6) keeps its number as a StreamResult; a StreamResult that ends a run is its
// FatalError, and kNoFatalError when it does not (delivered, or the clean end).
[[nodiscard]] constexpr StreamResult StreamFailure(FatalError error) {
  return static_cast<StreamResult>(static_cast<int>(error));
}
[[nodiscard]] constexpr FatalError FatalErrorOf(StreamResult result) {
  return static_cast<int>(result) > 0 ? static_cast<FatalError>(static_cast<int>(result))
                                      : kNoFatalError;
}

}  // namespace morvex
