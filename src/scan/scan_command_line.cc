// scan_command_line.cc: the command line of morvex-scan.
#include "scan/scan_command_line.h"

#include <cstring>

#ifndef MORVEX_VERSION
#define MORVEX_VERSION "1.0"
#endif

namespace morvex {
namespace {

bool ParseCount(const std::string& text, unsigned& count) {
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 1024) return false;
  count = value;
  return true;
}

// Applies option `name` ("-j", "--jobs") with `value`. Returns false with `error` set.
bool TakeValue(const std::string& name, const std::string& value, ScanCommandLine& commandLine,
               std::string& error) {
  if (name == "-i" || name == "--include") {
    commandLine.includes.push_back(value);
  } else if (name == "-x" || name == "--extract-to") {
    if (value.empty()) {
      error = name + " needs a folder";
      return false;
    }
    commandLine.extractTo = value;
  } else if (name == "--json") {
    if (value.empty()) {
      error = "--json needs a file name, or - for standard output";
      return false;
    }
    commandLine.json = value;
  } else if (name == "-j" || name == "--jobs") {
    if (!ParseCount(value, commandLine.jobs)) {
      error = name + " needs a number of workers from 1 to 1024: \"" + value + "\"";
      return false;
    }
  } else if (name == "--name-charset") {
    if (value.empty()) {
      error = "--name-charset needs a charset such as CP866";
      return false;
    }
    commandLine.nameCharset = value;
  } else if (name == "--max-output") {
    const SizeParse parsed = ParseSize(value, commandLine.maxOutput);
    if (parsed == SizeParse::TooLarge) {
      error = "--max-output " + value + " is too large: the most is 17179869183G (" +
              std::to_string(UINT64_MAX) + " bytes)";
      return false;
    }
    if (parsed != SizeParse::Read) {
      error = "--max-output needs a size such as 500M or 2G: \"" + value + "\"";
      return false;
    }
  }
  return true;
}

bool NeedsValue(const std::string& name) {
  return name == "-i" || name == "--include" || name == "-x" || name == "--extract-to" ||
         name == "--json" || name == "-j" || name == "--jobs" || name == "--max-output" ||
         name == "--name-charset";
}

bool SetForm(ExtractForm form, const char* name, ScanCommandLine& commandLine, bool& formGiven,
             std::string& error) {
  if (formGiven && commandLine.form != form) {
    error = std::string("--raw, --trd and --scl exclude each other (") + name + ")";
    return false;
  }
  formGiven = true;
  commandLine.form = form;
  return true;
}

}  // namespace

SizeParse ParseSize(const std::string& text, uint64_t& size) {
  std::size_t i = 0;
  uint64_t value = 0;
  bool tooLarge = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) tooLarge = true;
    value = value * 10 + digit;
    ++i;
  }
  if (i == 0) return SizeParse::NotASize;
  std::string unit = text.substr(i);
  for (char& c : unit) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  int shift = 0;
  if (!unit.empty() && (unit[0] == 'K' || unit[0] == 'M' || unit[0] == 'G')) {
    shift = unit[0] == 'K' ? 10 : unit[0] == 'M' ? 20 : 30;
    unit.erase(0, 1);
    if (unit == "IB" || unit == "B") unit.clear();
  } else if (unit == "B") {
    unit.clear();
  }
  if (!unit.empty()) return SizeParse::NotASize;
  // The unit must not carry the number past what 64 bits hold: it would wrap to a small limit.
  if (tooLarge || value > (UINT64_MAX >> shift)) return SizeParse::TooLarge;
  size = value << shift;
  return SizeParse::Read;
}

bool ParseScanCommandLine(int argc, char** argv, ScanCommandLine& commandLine, std::string& error) {
  bool optionsEnded = false;
  bool formGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      commandLine.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::string value;
    bool haveValue = false;
    if (argument.compare(0, 2, "--") == 0) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        haveValue = true;
      }
    } else if (argument.size() > 2) {
      name = argument.substr(0, 2);
      if (NeedsValue(name)) {
        value = argument.substr(2);
        haveValue = true;
      } else {
        // Flags combine: -qL.
        for (std::size_t k = 1; k < argument.size(); ++k) {
          const char letter = argument[k];
          if (letter == 'q') {
            commandLine.quiet = true;
          } else if (letter == 'v') {
            commandLine.verbose = true;
          } else if (letter == 'L') {
            commandLine.followLinks = true;
          } else if (letter == 'f') {
            commandLine.overwrite = true;
          } else if (letter == 'h') {
            commandLine.help = true;
          } else {
            error = std::string("unknown option -") + letter;
            return false;
          }
        }
        continue;
      }
    }
    if (NeedsValue(name)) {
      if (!haveValue) {
        if (i + 1 == argc) {
          error = name + " needs a value";
          return false;
        }
        value = argv[++i];
      }
      if (!TakeValue(name, value, commandLine, error)) return false;
      continue;
    }
    if (haveValue) {
      error = "option " + name + " takes no value";
      return false;
    }
    if (name == "-h" || name == "--help") {
      commandLine.help = true;
    } else if (name == "--version") {
      commandLine.version = true;
    } else if (name == "-q" || name == "--quiet") {
      commandLine.quiet = true;
    } else if (name == "-v" || name == "--verbose") {
      commandLine.verbose = true;
    } else if (name == "-L" || name == "--follow-links") {
      commandLine.followLinks = true;
    } else if (name == "-f" || name == "--overwrite") {
      commandLine.overwrite = true;
    } else if (name == "--no-clobber") {
      commandLine.noClobber = true;
    } else if (name == "--list-skipped") {
      commandLine.listSkipped = true;
    } else if (name == "--salvage") {
      commandLine.salvage = true;
    } else if (name == "--keep-damaged") {
      commandLine.keepDamaged = true;
    } else if (name == "--raw") {
      if (!SetForm(ExtractForm::Raw, "--raw", commandLine, formGiven, error)) return false;
    } else if (name == "--trd") {
      if (!SetForm(ExtractForm::Trd, "--trd", commandLine, formGiven, error)) return false;
    } else if (name == "--scl") {
      if (!SetForm(ExtractForm::Scl, "--scl", commandLine, formGiven, error)) return false;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  if (commandLine.help || commandLine.version) return true;
  if (formGiven && commandLine.extractTo.empty()) {
    error = "--raw, --trd and --scl choose the form of what -x writes, and need -x DIR";
    return false;
  }
  if ((commandLine.overwrite || commandLine.noClobber) && commandLine.extractTo.empty()) {
    error = "--overwrite and --no-clobber say what -x does with a file in the way, and need -x DIR";
    return false;
  }
  if (commandLine.overwrite && commandLine.noClobber) {
    error = "--overwrite and --no-clobber exclude each other";
    return false;
  }
  if (commandLine.keepDamaged && (!commandLine.salvage || commandLine.extractTo.empty())) {
    error =
        "--keep-damaged writes the damaged entries of --salvage, and needs --salvage and -x DIR";
    return false;
  }
  if (commandLine.paths.empty()) {
    error = "no PATH to scan";
    return false;
  }
  return true;
}

const char* ScanHelpText() {
  return "Usage: morvex-scan [options] PATH...\n"
         "Finds every Kelpa archive under the PATHs (files and folders, recursively): Hobeta\n"
         "archives NAME.$Z and volume sets NAME.$Z0..., archives on disk images (.trd, .scl,\n"
         ".fdi, .udi, .td0), and both inside containers (.zip, .7z, .rar, .tar and\n"
         ".tar.gz/.bz2/.xz, .lha, .lzh, .cab, .iso, single .gz/.bz2/.xz files), nested up\n"
         "to 4 deep. Reads each as morvex does, unpacks and checks every entry, and prints\n"
         "one line per archive, each failed entry under it with the reason, and a summary.\n"
         "\n"
         "Options:\n"
         "  -x, --extract-to DIR  write every good entry under DIR/<folder>/<archive>/, as the\n"
         "                        Hobeta files morvex writes (<archive>: the file name of its\n"
         "                        first volume, ALPHA.$Z; on an image its own name)\n"
         "      --raw             with -x: each file's data alone (NAME.T) instead\n"
         "      --trd, --scl      with -x: one disk image per archive instead (DIR/<folder>/\n"
         "                        <archive>.trd or .scl)\n"
         "      --max-output SIZE stop extracting after SIZE bytes (default 1G; K, M, G)\n"
         "      --salvage         read on past what morvex stops at (missing volumes, spoiled\n"
         "                        headers, cut files, bad sectors): every entry that still\n"
         "                        passes its CRC check comes back; lost entries and skipped\n"
         "                        ranges of the stream are listed under the archive's line\n"
         "  -f, --overwrite       with -x: replace a file that differs from the one to write\n"
         "                        (the old one kept until the new one is whole)\n"
         "      --no-clobber      with -x: leave such a file as it is, the entry unwritten\n"
         "                        (default: the next free name, NAME.$T0 ...; a file with the\n"
         "                        same bytes under the name or a suffixed one is left alone)\n"
         "      --keep-damaged    with --salvage and -x: also the entries that fail their\n"
         "                        check, under DIR/<folder>/<archive>/damaged/\n"
         "  -i, --include GLOB    only the entries whose file name NAME.$T matches GLOB\n"
         "                        (repeatable; * ? [...] as in the shell, case counts)\n"
         "      --json FILE       every archive and entry as JSON in FILE (- for standard\n"
         "                        output; the lines then go to standard error)\n"
         "  -j, --jobs N          N workers (default: one per processor); the output is the\n"
         "                        same for every N\n"
         "  -L, --follow-links    follow links to folders (links to files are always read)\n"
         "      --list-skipped    name every file passed over, and why, before the summary\n"
         "      --name-charset CS the charset of names in containers that say none (zip\n"
         "                        names without the UTF-8 flag, other names that are not\n"
         "                        UTF-8), such as CP866; default CP437\n"
         "  -q, --quiet           print only what went wrong: nothing at all when every\n"
         "                        archive is good (no summary, no timing line)\n"
         "  -v, --verbose         also every good entry under its archive's line\n"
         "  -h, --help            show this text\n"
         "      --version         show the version\n"
         "  --                    every argument after it is a PATH\n"
         "\n"
         "Exit status: 0 when every archive was read whole and every entry checked good;\n"
         "1 when anything failed (an entry, an archive, an unreadable file or folder, the\n"
         "--max-output limit; with --salvage, anything lost or skipped); 2 for a usage error or "
         "when -x or --json could not be written.\n";
}

const char* ScanVersionText() { return "morvex-scan " MORVEX_VERSION; }

}  // namespace morvex
