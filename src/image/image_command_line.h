// image_command_line.h: the options, the output name and the inputs of morvex-image, and the
// usage text. Knows nothing about what the inputs hold.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace morvex {

enum class ImageFormat { Scl, Trd };

// What a run does: write an image (the default), list one image's catalogue (-l), or write one
// image's files out (-x).
enum class ImageMode { Write, List, Extract };

struct ImageCommandLine {
  bool force = false;           // -f: replace an existing output
  bool verbose = false;         // -v: name every file added
  bool quiet = false;           // -q: no report, no warnings of what still went in
  bool help = false;            // -h: the usage text, nothing else
  bool version = false;         // --version: the version, nothing else
  bool asIs = false;            // --as-is: Hobeta files go on the disk as they are
  bool ignoreChecksum = false;  // --ignore-checksum
  bool append = false;          // --append: add to the existing OUTPUT
  bool split = false;           // --split: OUTPUT1, OUTPUT2, ... as many disks as needed
  const char* label = nullptr;  // --label: the disk label, as typed
  ImageMode mode = ImageMode::Write;
  bool raw = false;              // --raw: with -x, each file's data alone (NAME.T)
  bool noClobber = false;        // --no-clobber: with -x, a differing file is left as it is
  const char* image = nullptr;   // -l, -x: the image read
  const char* folder = ".";      // -x: where its files go
  const char* output = nullptr;  // ends in .scl or .trd, in either case
  ImageFormat format = ImageFormat::Trd;
  std::vector<const char*> inputs;
};

// Reads the arguments after argv[0]. Options may come anywhere before "--": -f/--force,
// -v/--verbose, -q/--quiet, -h/--help, --version, --as-is, --ignore-checksum, --append, --split,
// --label NAME/--label=NAME, -l/--list, -x/--extract, --raw; short flags combine (-fv). The
// first other argument is the output, the rest are inputs; with -l the one other argument is
// the image, with -x the image and at most a folder. Returns true, or false with `error` saying
// what is wrong (an unknown option, a label missing, too long or not printable, no output or no
// input, an output that is neither .scl nor .trd, -l and -x together or with names they do not
// take). With -h or --version the rest need not be complete.
[[nodiscard]] bool ParseImageCommandLine(int argc, char** argv, ImageCommandLine& commandLine,
                                         std::string& error);

// True when the last path component of `name` ends in `extension` (".scl"), in either case.
[[nodiscard]] bool HasExtension(const char* name, const char* extension);

// The usage text, for -h (on standard output) and after a command-line error (on standard
// error).
[[nodiscard]] const char* ImageUsageText();

}  // namespace morvex
