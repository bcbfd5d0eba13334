// pack_command_line.cc: option parsing for morvex-pack.
#include "packer/pack_command_line.h"

#include <cstdlib>
#include <cstring>

#include "archive/printable.h"

namespace morvex {
namespace {

struct OptionName {
  char letter;       // 0: a long form only
  const char* word;  // the long form without "--"
  bool takesValue;
};

constexpr OptionName kOptions[] = {
    {'f', "force", false}, {0, "fast", false},      {'h', "help", false},
    {0, "version", false}, {0, "append", false},    {0, "ignore-checksum", false},
    {0, "label", true},    {'n', "name", true},     {'m', "method", true},
    {'t', "type", true},   {'s', "start", true},    {'a', "autostart", true},
    {'q', "quiet", false}, {'v', "verbose", false},
};

// A TR-DOS name given on the command line: 1 to 8 printable characters.
bool CheckName(const std::string& value, const char* what, std::string& message) {
  bool printable = true;
  for (char c : value) printable = printable && IsPrintableAscii(static_cast<uint8_t>(c));
  if (value.empty() || value.size() > kTrdosNameSize || !printable) {
    message = std::string(what) + " must have 1 to 8 printable characters: \"" + value + "\"";
    return false;
  }
  return true;
}

bool ParseNumber(const std::string& value, unsigned long largest, unsigned long& number) {
  char* end = nullptr;
  number = std::strtoul(value.c_str(), &end, 0);
  return !value.empty() && *end == '\0' && value[0] != '-' && number <= largest;
}

int ParseValue(const OptionName& option, const std::string& value, PackCommandLine& commandLine,
               PackInput& pending, std::string& message) {
  unsigned long number = 0;
  if (std::strcmp(option.word, "label") == 0) {
    if (!CheckName(value, "the archive's own name", message)) return 1;
    commandLine.labelGiven = true;
    commandLine.label = value;
    return 0;
  }
  switch (option.letter) {
    case 'n':
      if (!CheckName(value, "a TR-DOS name", message)) return 1;
      pending.nameGiven = true;
      pending.name = value;
      return 0;
    case 'm':
      if (value == "stored") {
        commandLine.method = MethodChoice::Stored;
      } else if (value == "implode") {
        commandLine.method = MethodChoice::Implode;
      } else if (value == "binary") {
        commandLine.method = MethodChoice::ImplodeBinary;
      } else if (value == "text") {
        commandLine.method = MethodChoice::ImplodeText;
      } else {
        message = "unknown method \"" + value + "\" (stored, implode, binary or text)";
        return 1;
      }
      return 0;
    case 't':
      if (value.size() != 1) {
        message = "a TR-DOS type is one character: \"" + value + "\"";
        return 1;
      }
      commandLine.raw.type = static_cast<uint8_t>(value[0]);
      commandLine.raw.typeGiven = true;
      return 0;
    case 's':
      if (!ParseNumber(value, 65535, number)) {
        message = "a TR-DOS start is a number from 0 to 65535: \"" + value + "\"";
        return 1;
      }
      commandLine.raw.startGiven = true;
      commandLine.raw.start = static_cast<uint16_t>(number);
      return 0;
    default:  // 'a'
      if (!ParseNumber(value, kLastBasicLine, number)) {
        message = "an autostart line is a number from 0 to " + std::to_string(kLastBasicLine) +
                  ": \"" + value + "\"";
        return 1;
      }
      commandLine.raw.autostartGiven = true;
      commandLine.raw.autostart = static_cast<uint16_t>(number);
      return 0;
  }
}

void SetFlag(const OptionName& option, PackCommandLine& commandLine) {
  const std::string word = option.word;
  if (word == "force") commandLine.force = true;
  if (word == "fast") commandLine.mode = ParseMode::Greedy;
  if (word == "help") commandLine.help = true;
  if (word == "version") commandLine.version = true;
  if (word == "append") commandLine.append = true;
  if (word == "ignore-checksum") commandLine.ignoreChecksum = true;
  if (word == "quiet") commandLine.quiet = true;
  if (word == "verbose") commandLine.verbose = true;
}

const OptionName* FindOption(const std::string& argument, std::string& attached) {
  if (argument.size() > 2 && argument[1] == '-') {
    const std::size_t equals = argument.find('=');
    const std::string word = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
    for (const OptionName& option : kOptions) {
      if (word != option.word) continue;
      if (equals != std::string::npos) {
        if (!option.takesValue) return nullptr;
        attached = argument.substr(equals + 1);
      }
      return &option;
    }
    return nullptr;
  }
  for (const OptionName& option : kOptions) {
    if (option.letter == 0 || argument[1] != option.letter) continue;
    if (!option.takesValue && argument.size() != 2) return nullptr;
    attached = argument.substr(2);
    return &option;
  }
  return nullptr;
}

}  // namespace

int ParsePackCommandLine(int argc, char** argv, PackCommandLine& commandLine,
                         std::string& message) {
  std::vector<PackInput> names;
  PackInput pending;  // what -n has said about the next file
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      pending.path = argument;
      pending.raw = commandLine.raw;
      names.push_back(pending);
      pending = PackInput{};
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "-o") {
      message = "-o is not an option of morvex-pack: -f (--force) replaces an existing archive";
      return 1;
    }
    std::string value;
    const OptionName* option = FindOption(argument, value);
    if (option == nullptr) {
      message = "unknown option " + argument;
      return 1;
    }
    if (!option->takesValue) {
      SetFlag(*option, commandLine);
      continue;
    }
    if (value.empty() && argument.find('=') == std::string::npos) {
      if (i + 1 >= argc) {
        message = "option " + argument + " needs a value";
        return 1;
      }
      value = argv[++i];
    }
    if (ParseValue(*option, value, commandLine, pending, message) != 0) return 1;
  }
  if (commandLine.help || commandLine.version) return 0;
  if (pending.nameGiven) {
    message = "-n " + pending.name + " names the next file, but no file follows";
    return 1;
  }
  if (names.size() < 2) {
    message = names.empty() ? "no archive name given" : "no file to pack given";
    return 1;
  }
  if (names[0].nameGiven) {
    message = "-n names a file to pack, not the archive: --label gives the archive's own name";
    return 1;
  }
  if (commandLine.append && commandLine.force) {
    message = "--append keeps the archive and -f replaces it: give one of them";
    return 1;
  }
  commandLine.archive = names[0].path;
  commandLine.inputs.assign(names.begin() + 1, names.end());
  return 0;
}

const char* PackUsageText() {
  return "Usage: morvex-pack [options] ARCHIVE FILE...\n"
         "Packs TR-DOS files into the Kelpa archive ARCHIVE.$Z, or into the volumes\n"
         "ARCHIVE.$Z0, ARCHIVE.$Z1, ... when it needs more than 65280 bytes.\n"
         "\n"
         "FILE is a Hobeta file (NAME.$C, NAME.$C0, ..., or any file that begins with a\n"
         "valid Hobeta header), a TR-DOS disk image (.trd, .fdi, .udi or TeleDisk .td0),\n"
         "an .scl container, a tape (.tap, or the standard-speed blocks of a .tzx) whose\n"
         "files all become entries, or any other file as raw data.\n"
         "\n"
         "Options:\n"
         "  -f, --force          replace an existing archive of that name, all its volumes\n"
         "      --append         add the files to an existing archive, keeping its entries\n"
         "      --label NAME     the archive's own name, 1 to 8 characters (default: from\n"
         "                       ARCHIVE)\n"
         "  -m, --method METHOD  stored, implode (the better table set), binary or text\n"
         "                       (default: whichever makes each entry smallest)\n"
         "      --fast           a greedy parse instead of the optimal one\n"
         "  -n, --name NAME      the TR-DOS name of the next FILE (raw files: default its\n"
         "                       base name, cut to 8 characters)\n"
         "  -t, --type TYPE      TR-DOS type of the raw files after it (default C; B for\n"
         "                       a .bas file)\n"
         "  -s, --start START    TR-DOS start of the raw files after it (default 32768;\n"
         "                       16384 for a .scr file; type B: the program's length)\n"
         "  -a, --autostart LINE the autostart line of the raw BASIC files after it\n"
         "                       (default: none)\n"
         "      --ignore-checksum  take a Hobeta header or tape block whose checksum\n"
         "                       alone is wrong\n"
         "  -q, --quiet          no report: nothing on standard output\n"
         "  -v, --verbose        also name each FILE as it is read, with the files it gave\n"
         "  -h, --help           show this help\n"
         "      --version        show the version\n"
         "  --                   every argument after it is a name\n"
         "\n"
         "The report goes to standard output, warnings and errors to standard error.\n"
         "Exit status: 0 when the archive was written, 1 when nothing was written (or\n"
         "the report could not be written), 2 for a mistake in the command line.\n";
}

}  // namespace morvex
