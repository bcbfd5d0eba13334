// pack_command_line.cc: option parsing for morvex-pack.
#include "packer/pack_command_line.h"

#include <cstdlib>
#include <cstring>

namespace morvex {
namespace {

// Letters that take a value.
bool TakesValue(char letter) { return std::strchr("nmts", letter) != nullptr; }

int ParseValue(char letter, const std::string& value, PackCommandLine& commandLine,
               std::string& message) {
  switch (letter) {
    case 'n':
      if (value.empty() || value.size() > 8) {
        message = "the archive's own name must have 1 to 8 characters: \"" + value + "\"";
        return 1;
      }
      commandLine.ownNameGiven = true;
      commandLine.ownName = value;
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
      return 0;
    default: {  // 's'
      char* end = nullptr;
      const unsigned long start = std::strtoul(value.c_str(), &end, 0);
      if (value.empty() || *end != '\0' || value[0] == '-' || start > 65535) {
        message = "a TR-DOS start is a number from 0 to 65535: \"" + value + "\"";
        return 1;
      }
      commandLine.raw.startGiven = true;
      commandLine.raw.start = static_cast<uint16_t>(start);
      return 0;
    }
  }
}

}  // namespace

int ParsePackCommandLine(int argc, char** argv, PackCommandLine& commandLine,
                         std::string& message) {
  std::vector<PackInput> names;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      names.push_back(PackInput{argument, commandLine.raw});
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--version") {
      commandLine.version = true;
      continue;
    }
    const char letter = argument[1];
    if (TakesValue(letter)) {
      std::string value = argument.substr(2);
      if (value.empty()) {
        if (i + 1 >= argc) {
          message = std::string("option -") + letter + " needs a value";
          return 1;
        }
        value = argv[++i];
      }
      if (ParseValue(letter, value, commandLine, message) != 0) return 1;
      continue;
    }
    if (argument.size() != 2 || std::strchr("foh", letter) == nullptr) {
      message = "unknown option " + argument;
      return 1;
    }
    if (letter == 'f') commandLine.mode = ParseMode::Greedy;
    if (letter == 'o') commandLine.overwrite = true;
    if (letter == 'h') commandLine.help = true;
  }
  if (commandLine.help || commandLine.version) return 0;
  if (names.size() < 2) {
    message = names.empty() ? "no archive name given" : "no file to pack given";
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
         "FILE is a Hobeta file (NAME.$C, ...), a TR-DOS disk image (.trd) or an .scl\n"
         "container (every file in it becomes an entry), or any other file as raw data.\n"
         "\n"
         "Options:\n"
         "  -n NAME    the archive's own name, 1 to 8 characters (default: from ARCHIVE)\n"
         "  -f         fast: a greedy parse instead of the optimal one\n"
         "  -m METHOD  stored, implode (the better table set), binary or text\n"
         "             (default: whichever makes each entry smallest)\n"
         "  -t TYPE    TR-DOS type of the raw files after it (default C)\n"
         "  -s START   TR-DOS start of the raw files after it (default 32768; for type B\n"
         "             the size less 4)\n"
         "  -o         overwrite an existing archive of that name, with all its volumes\n"
         "  -h         show this help\n"
         "  --version  show the version\n";
}

}  // namespace morvex
