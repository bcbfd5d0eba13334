// pack_command_line.h: the options of morvex-pack, its archive name and input files, and its
// help text.
#pragma once

#include <string>
#include <vector>

#include "packer/entry_packer.h"
#include "packer/input_files.h"

namespace morvex {

inline constexpr char kPackProgram[] = "morvex-pack";

// An input file, the TR-DOS values it gets if it is raw data (those of the -t, -s and -a options
// given before it) and the TR-DOS name that -n gave it.
struct PackInput {
  std::string path;
  RawFileValues raw;
  bool nameGiven = false;
  std::string name;  // -n, 1 to 8 printable characters
};

struct PackCommandLine {
  std::string archive;            // as typed
  std::vector<PackInput> inputs;  // in the order given
  bool labelGiven = false;
  std::string label;                             // -l: the archive's own name, 1 to 8 characters
  ParseMode mode = ParseMode::Optimal;           // --fast: Greedy
  MethodChoice method = MethodChoice::Smallest;  // -m
  RawFileValues raw;                             // -t, -s, -a: the latest values
  bool force = false;                            // -f: replace an existing archive
  bool append = false;                           // --append: add to an existing archive
  bool ignoreChecksum = false;                   // --ignore-checksum
  bool quiet = false;                            // -q: no report on standard output
  bool verbose = false;                          // -v: each input named as it is read
  bool help = false;                             // -h
  bool version = false;                          // --version
};

// Reads argv[1] on. Options may stand anywhere before "--", in a short form (-n NAME, -nNAME)
// or a long one (--name NAME, --name=NAME); -t, -s and -a hold for the files after them, -n for
// the next file alone, the others for the whole run. Returns 0, or 1 with `message` saying what
// is wrong. With -h or --version the rest need not be complete.
[[nodiscard]] int ParsePackCommandLine(int argc, char** argv, PackCommandLine& commandLine,
                                       std::string& message);

// The help text, ending with a line end.
[[nodiscard]] const char* PackUsageText();

}  // namespace morvex
