// scan_command_line.h: the options and paths of morvex-scan, and its help text. Knows nothing
// about what the paths hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex {

inline constexpr char kScanProgram[] = "morvex-scan";

enum class ExtractForm : uint8_t {
  Hobeta,  // the files morvex writes
  Raw,     // --raw: each file's data alone
  Trd,     // --trd: one disk image per archive
  Scl,     // --scl: one container per archive
};

struct ScanCommandLine {
  bool help = false;
  bool version = false;
  bool quiet = false;                      // -q: only what went wrong; nothing when all is well
  bool verbose = false;                    // -v: every entry under its archive's line
  bool followLinks = false;                // -L: links to folders are followed
  bool overwrite = false;                  // -f, --overwrite: -x replaces a differing file
  bool noClobber = false;                  // --no-clobber: -x leaves a differing file alone
  bool listSkipped = false;                // --list-skipped: a line for each file passed over
  std::vector<std::string> includes;       // -i GLOB, repeatable
  uint64_t maxOutput = uint64_t{1} << 30;  // --max-output: bytes written under -x at most
  std::string extractTo;                   // -x DIR; empty: nothing is extracted
  ExtractForm form = ExtractForm::Hobeta;
  std::string json;          // --json FILE, "-" for standard output; empty: none
  bool salvage = false;      // --salvage: bring back what damaged archives still hold
  bool keepDamaged = false;  // --keep-damaged: with --salvage -x, failed entries under damaged/
  unsigned jobs = 0;         // -j N; 0: one per processor
  std::string nameCharset;   // --name-charset: of container names that say none
  std::vector<std::string> paths;
};

// Reads the arguments after argv[0]. Options may stand anywhere before "--"; short ones take
// their value joined (-j4) or as the next argument, long ones after '=' or as the next argument.
// Returns true, or false with `error` saying what is wrong. With -h or --version the rest need
// not be complete.
[[nodiscard]] bool ParseScanCommandLine(int argc, char** argv, ScanCommandLine& commandLine,
                                        std::string& error);

// Reads a size: a number of bytes, or one followed by K, M or G (powers of 1024), in either
// case, with an optional "iB" or "B" ("512K", "1GiB"). Returns Read, or TooLarge for a size
// past 2^64 - 1 bytes, or NotASize for anything else; `size` is set only for Read.
enum class SizeParse : int { Read = 0, NotASize, TooLarge };
[[nodiscard]] SizeParse ParseSize(const std::string& text, uint64_t& size);

// The help text, for -h (on standard output).
[[nodiscard]] const char* ScanHelpText();

// "morvex-scan 1.0".
[[nodiscard]] const char* ScanVersionText();

}  // namespace morvex
