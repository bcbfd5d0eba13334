// view_command_line.cc: morvex-view's arguments.
#include "view/view_command_line.h"

#include <cstring>

namespace morvex {
namespace {

// The value of an option that takes one: the rest of a short option ("-tB"), the part after '='
// of a long one ("--type=B"), or the next argument. Null when none is there.
const char* OptionValue(int argc, char** argv, int& index, std::size_t nameLength, bool longForm) {
  const char* argument = argv[index];
  if (argument[nameLength] != '\0') {
    if (!longForm) return argument + nameLength;
    if (argument[nameLength] == '=') return argument + nameLength + 1;
    return nullptr;
  }
  if (index + 1 >= argc) return nullptr;
  return argv[++index];
}

bool StartsWithLong(const char* argument, const char* name) {
  const std::size_t length = std::strlen(name);
  return std::strncmp(argument, name, length) == 0 &&
         (argument[length] == '\0' || argument[length] == '=');
}

bool ReadType(const char* value, ViewCommandLine& commandLine, std::string& error) {
  if (value == nullptr || value[0] == '\0' || value[1] != '\0' ||
      static_cast<unsigned char>(value[0]) < 0x21 || static_cast<unsigned char>(value[0]) > 0x7E) {
    error = "-t takes one TR-DOS type character (B, C, D, # ...)";
    return false;
  }
  char type = value[0];
  if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
  commandLine.type = type;
  return true;
}

bool ReadScale(const char* value, ViewCommandLine& commandLine, std::string& error) {
  if (value != nullptr && value[0] >= '1' && value[0] <= '0' + kViewLargestScale &&
      value[1] == '\0') {
    commandLine.scale = value[0] - '0';
    return true;
  }
  error = "--scale takes a whole number from 1 to 8";
  return false;
}

}  // namespace

bool ParseViewCommandLine(int argc, char** argv, ViewCommandLine& commandLine, std::string& error) {
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    const char* argument = argv[index];
    if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {  // "-": standard input
      if (commandLine.file != nullptr) {
        error = "one file at a time";
        return false;
      }
      commandLine.file = argument;
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
      commandLine.help = true;
    } else if (std::strcmp(argument, "--version") == 0) {
      commandLine.version = true;
    } else if (std::strcmp(argument, "-f") == 0 || std::strcmp(argument, "--force") == 0) {
      commandLine.force = true;
    } else if (std::strcmp(argument, "-q") == 0 || std::strcmp(argument, "--quiet") == 0) {
      commandLine.quiet = true;
    } else if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--verbose") == 0) {
      commandLine.verbose = true;
    } else if (std::strncmp(argument, "-t", 2) == 0 || StartsWithLong(argument, "--type")) {
      const bool longForm = argument[1] == '-';
      if (!ReadType(OptionValue(argc, argv, index, longForm ? 6 : 2, longForm), commandLine,
                    error)) {
        return false;
      }
    } else if (std::strncmp(argument, "-o", 2) == 0 || StartsWithLong(argument, "--output")) {
      const bool longForm = argument[1] == '-';
      commandLine.output = OptionValue(argc, argv, index, longForm ? 8 : 2, longForm);
      if (commandLine.output == nullptr || commandLine.output[0] == '\0') {
        error = "-o takes the name of the PNG file to write";
        return false;
      }
    } else if (std::strncmp(argument, "-b", 2) == 0 || StartsWithLong(argument, "--block")) {
      const bool longForm = argument[1] == '-';
      commandLine.block = OptionValue(argc, argv, index, longForm ? 7 : 2, longForm);
      if (commandLine.block == nullptr || commandLine.block[0] == '\0') {
        error = "-b takes the number or the name of a file on the tape";
        return false;
      }
    } else if (std::strcmp(argument, "--marks") == 0) {
      commandLine.marks = true;
    } else if (std::strcmp(argument, "--as-image") == 0) {
      commandLine.asImage = true;
    } else if (std::strcmp(argument, "--border") == 0) {
      commandLine.border = true;
    } else if (StartsWithLong(argument, "--scale")) {
      if (!ReadScale(OptionValue(argc, argv, index, 7, true), commandLine, error)) return false;
    } else {
      error = std::string("unknown option ") + argument;
      return false;
    }
  }
  if (commandLine.help || commandLine.version) return true;
  if (commandLine.file == nullptr) {
    error = "no file given";
    return false;
  }
  if (commandLine.asImage && commandLine.output == nullptr) {
    error = "--as-image draws the listing into the picture that -o names";
    return false;
  }
  if (commandLine.asImage && commandLine.marks) {
    error = "--marks is for the text of a listing; --as-image shows its codes as the machine does";
    return false;
  }
  return true;
}

const char* ViewUsageText() {
  return "usage: morvex-view [options] FILE\n"
         "\n"
         "Shows a ZX Spectrum file: a BASIC program as its listing, a screen as a picture (in\n"
         "the terminal, or with -o as a PNG or GIF file), text as text, anything else as a hex\n"
         "dump counted from the file's start address.\n"
         "FILE is a Hobeta file (NAME.$B, NAME.$C ...), a .tap or .tzx tape, or a raw file\n"
         "known by its size and contents (6912 bytes is a screen; every screen format of the\n"
         "scene is known by its size); - reads standard input.\n"
         "\n"
         " -t, --type TYPE   read FILE raw, as a TR-DOS file of type TYPE (B: BASIC, C: code)\n"
         " -b, --block N     the file of a tape to show: its number (from 1) or its name\n"
         " -o, --output PIC  write the screen as a picture: NAME.gif an animated GIF when it\n"
         "                   has FLASH, any other name a PNG (its first FLASH phase)\n"
         "     --scale N     N x N pixels per Spectrum pixel, 1 to 8 (default 1)\n"
         "     --border      the picture with its border (colour 7 unless the file has one)\n"
         "     --as-image    a BASIC listing drawn as the Spectrum lists it, into -o's picture\n"
         "     --marks       a listing with its control codes and hidden numbers written in\n"
         "                   zmakebas's notation (\\{0x10}\\{2} ...), for zmakebas to take\n"
         " -f, --force       replace an existing picture\n"
         " -q, --quiet       no notes on standard error: the contents alone, or with -o\n"
         "                   nothing at all\n"
         " -v, --verbose     first the file's TR-DOS type, start and length; with -o, also\n"
         "                   the picture written\n"
         " -h, --help        this text\n"
         "     --version     the version\n"
         " --                the argument after it is FILE, even one that begins with -\n"
         "\n"
         "Exit status: 0 shown or written; 1 the file cannot be read or is not what is asked;\n"
         "2 a command-line error; 3 the picture cannot be written.\n";
}

}  // namespace morvex
