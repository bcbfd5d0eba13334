// pack_command_line.h: the options of morvex-pack, its archive name and input files, and its
// help text.
#pragma once

#include <string>
#include <vector>

#include "packer/entry_packer.h"
#include "packer/input_files.h"

namespace morvex {

// An input file and the TR-DOS values it gets if it is raw data: those of the -t and -s options
// given before it.
struct PackInput {
  std::string path;
  RawFileValues raw;
};

struct PackCommandLine {
  std::string archive;            // as typed
  std::vector<PackInput> inputs;  // in the order given
  bool ownNameGiven = false;
  std::string ownName;                           // -n, at most 8 characters
  ParseMode mode = ParseMode::Optimal;           // -f: Greedy
  MethodChoice method = MethodChoice::Smallest;  // -m
  RawFileValues raw;                             // -t, -s: the latest values
  bool overwrite = false;                        // -o
  bool help = false;                             // -h
  bool version = false;                          // --version
};

// Reads argv[1] on. Options may stand anywhere before "--", each letter alone or with its value
// attached or in the next argument (-n NAME, -nNAME); -t and -s hold for the files after them,
// the others for the whole run. Returns 0, or 1 with `message` saying what is wrong. With -h the
// rest need not be complete.
[[nodiscard]] int ParsePackCommandLine(int argc, char** argv, PackCommandLine& commandLine,
                                       std::string& message);

// The help text, ending with a line end.
[[nodiscard]] const char* PackUsageText();

}  // namespace morvex
