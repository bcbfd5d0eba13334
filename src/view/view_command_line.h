// view_command_line.h: the options and the file of morvex-view, and its usage text. Knows
// nothing about what the file holds.
#pragma once

#include <string>

namespace morvex {

inline constexpr const char* kViewProgram = "morvex-view";
inline constexpr int kViewLargestScale = 8;

struct ViewCommandLine {
  const char* file = nullptr;    // the file to show
  char type = 0;                 // -t: read the file raw as this TR-DOS type; 0: a Hobeta file
  const char* output = nullptr;  // -o: where the screen's PNG goes
  int scale = 1;                 // --scale: pixels per Spectrum pixel each way
  bool force = false;            // -f: replace an existing output
  const char* block = nullptr;   // -b: the tape's file to show, by number (from 1) or name
  bool marks = false;            // --marks: a listing with its control codes and hidden numbers
  bool asImage = false;          // --as-image: a listing drawn as the machine shows it, to -o
  bool border = false;           // --border: the picture with the border around it
  bool quiet = false;            // -q: no notes, only what was asked for and errors
  bool verbose = false;          // -v: the file's TR-DOS values first, and the PNG written
  bool help = false;             // -h
  bool version = false;          // --version
};

// Reads the arguments after argv[0]. Options may come anywhere before "--": -t TYPE, -o FILE,
// --scale N, -b BLOCK (also -tTYPE, -oFILE, -bBLOCK, --type=, --output=, --scale=, --block=),
// -f/--force, -q/--quiet, -v/--verbose, --marks, --as-image, --border, -h/--help, --version.
// FILE "-" is standard input. TYPE is one printable character; a letter is taken in upper case.
// N is 1 to 8. Returns true, or false with `error` saying what is wrong. With -h or --version the
// rest need not be complete.
[[nodiscard]] bool ParseViewCommandLine(int argc, char** argv, ViewCommandLine& commandLine,
                                        std::string& error);

// The usage text, for -h (on standard output) and after a command-line error (on standard
// error).
[[nodiscard]] const char* ViewUsageText();

}  // namespace morvex
