// view_input.h: what morvex-view is given, and the one ZX Spectrum file in it to show: a Hobeta
// file, a file of a tape (.tap, .tzx), or raw data whose type the user named or that its size and
// contents tell. Reading the bytes and showing the file are the run's.
#pragma once

#include <string>
#include <vector>

#include "trdos/trdos_file.h"
#include "zxfiles/file_preview.h"

namespace morvex {

enum class ViewInputResult : int {
  File = 0,     // `file` is the file to show
  TapeListed,   // a tape of several files and none chosen: `listing` names them
  BadHobeta,    // named as a Hobeta file, but its header is damaged: `error` says how
  BadTape,      // a tape that cannot be read: `error` says why
  NoSuchBlock,  // the file chosen is not on the tape
  NotATape,     // a file was chosen by -b, but the input is no tape
};

// The input and what was found in it. `file` points into `bytes` or `files`: keep the record
// whole while the file is shown.
struct ViewInput {
  std::vector<uint8_t> bytes;    // the whole input as read
  std::vector<TrdosFile> files;  // the files of a tape, or the one of a Hobeta file
  ZxFile file;
  std::string what;     // how the file is known: "a Hobeta file", "file 2 of the tape" ...
  std::string error;    // for BadHobeta and BadTape
  std::string listing;  // for TapeListed: a line per file
  std::vector<std::string> notes;  // blocks of a tape passed over
};

// True for the names of tapes: NAME.tap and NAME.tzx, in either case.
[[nodiscard]] bool HasTapeName(const char* name);

// Finds the file to show in `input.bytes`, read from `name` ("-" for standard input). `type` is
// the TR-DOS type the user named (0: none), `block` the tape file chosen (null: none). Without
// a type: a .tap or .tzx name, a .tzx signature or blocks that chain as a .tap file's is a tape; a
// valid Hobeta header a Hobeta file; a name NAME.$X with a header that is not valid is a damaged
// one; else the data are raw, of type C when a screen format has their size, of type B when they
// read as BASIC program lines or are named .bas, else of no type. Returns a ViewInputResult.
[[nodiscard]] ViewInputResult FindViewedFile(ViewInput& input, const char* name, char type,
                                             const char* block);

}  // namespace morvex
