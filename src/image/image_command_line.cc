// image_command_line.cc: the command line of morvex-image.
#include "image/image_command_line.h"

#include <cstring>

#include "archive/printable.h"
#include "trdos/trd_image.h"

namespace morvex {
namespace {

bool CheckLabel(const char* label, std::string& error) {
  if (std::strlen(label) > kTrdLabelSize) {
    error = "the label \"" + std::string(label) + "\" is longer than 8 characters";
    return false;
  }
  for (const char* c = label; *c != '\0'; ++c) {
    if (!IsPrintableAscii(static_cast<uint8_t>(*c))) {
      error = "the label may hold printable ASCII characters only";
      return false;
    }
  }
  return true;
}

}  // namespace

bool HasExtension(const char* name, const char* extension) {
  const std::size_t length = std::strlen(name);
  const std::size_t extensionLength = std::strlen(extension);
  if (length < extensionLength) return false;
  const char* tail = name + length - extensionLength;
  for (std::size_t i = 0; i < extensionLength; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != extension[i]) return false;
  }
  return true;
}

bool ParseImageCommandLine(int argc, char** argv, ImageCommandLine& commandLine,
                           std::string& error) {
  std::vector<const char*> names;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
      names.push_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "--force") == 0) {
      commandLine.force = true;
    } else if (std::strcmp(argument, "--verbose") == 0) {
      commandLine.verbose = true;
    } else if (std::strcmp(argument, "--quiet") == 0) {
      commandLine.quiet = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      commandLine.help = true;
    } else if (std::strcmp(argument, "--version") == 0) {
      commandLine.version = true;
    } else if (std::strcmp(argument, "--as-is") == 0) {
      commandLine.asIs = true;
    } else if (std::strcmp(argument, "--ignore-checksum") == 0) {
      commandLine.ignoreChecksum = true;
    } else if (std::strcmp(argument, "--append") == 0) {
      commandLine.append = true;
    } else if (std::strcmp(argument, "--split") == 0) {
      commandLine.split = true;
    } else if (std::strcmp(argument, "--label") == 0) {
      if (i + 1 == argc) {
        error = "--label needs a name";
        return false;
      }
      commandLine.label = argv[++i];
    } else if (std::strncmp(argument, "--label=", 8) == 0) {
      commandLine.label = argument + 8;
    } else if (argument[1] == '-') {
      error = "unknown option " + std::string(argument);
      return false;
    } else {
      for (const char* flag = argument + 1; *flag != '\0'; ++flag) {
        if (*flag == 'f') {
          commandLine.force = true;
        } else if (*flag == 'v') {
          commandLine.verbose = true;
        } else if (*flag == 'q') {
          commandLine.quiet = true;
        } else if (*flag == 'h') {
          commandLine.help = true;
        } else if (*flag == 'l') {
          if (flag[1] != '\0') {
            commandLine.label = flag + 1;
          } else if (i + 1 < argc) {
            commandLine.label = argv[++i];
          } else {
            error = "-l needs a name";
            return false;
          }
          break;
        } else {
          error = "unknown option -" + std::string(1, *flag);
          return false;
        }
      }
    }
  }
  if (commandLine.help || commandLine.version) return true;
  if (commandLine.label != nullptr && !CheckLabel(commandLine.label, error)) return false;
  if (commandLine.append && commandLine.split) {
    error = "--append adds to one image and --split writes new ones: give one of them";
    return false;
  }
  if (names.empty()) {
    error = "no output named";
    return false;
  }
  commandLine.output = names.front();
  if (HasExtension(commandLine.output, ".scl")) {
    commandLine.format = ImageFormat::Scl;
  } else if (HasExtension(commandLine.output, ".trd")) {
    commandLine.format = ImageFormat::Trd;
  } else {
    error = "the output " + std::string(commandLine.output) + " must end in .scl or .trd";
    return false;
  }
  if (names.size() == 1) {
    error = "no input named";
    return false;
  }
  commandLine.inputs.assign(names.begin() + 1, names.end());
  return true;
}

const char* ImageUsageText() {
  return "Usage: morvex-image [options] OUTPUT.scl|OUTPUT.trd INPUT...\n"
         "Writes TR-DOS files into an .scl container or a .trd disk image for emulators.\n"
         "An INPUT is a Kelpa archive (NAME, NAME.$Z or NAME.$Zn, as morvex reads it), a\n"
         "Hobeta file (NAME.$C, NAME.$C0, ..., or any file that begins with a valid\n"
         "Hobeta header), a disk image (.scl, .trd, .fdi, .udi or TeleDisk .td0) whose\n"
         "files are copied, or a tape (.tap, or the standard-speed blocks of a .tzx)\n"
         "whose files are copied.\n"
         "\n"
         "Options:\n"
         "  -f, --force        replace OUTPUT if it exists\n"
         "  -l, --label NAME   the label of a .trd disk, up to 8 characters (default: the\n"
         "                     appended image's, else the first .trd input's, else the\n"
         "                     first archive's own name)\n"
         "      --append       add the files to the existing OUTPUT, keeping its files,\n"
         "                     catalogue and label (no -f needed)\n"
         "      --split        write OUTPUT1, OUTPUT2, ... (OUT1.trd, ...), as many disks\n"
         "                     as the files need, each filled in input order\n"
         "      --as-is        put Hobeta files on the disk as they are, archive volumes\n"
         "                     (NAME.$Z, NAME.$Zn) included, instead of unpacking archives\n"
         "      --ignore-checksum  take a Hobeta header or tape block whose checksum\n"
         "                     alone is wrong\n"
         "  -q, --quiet        nothing on standard output, and no warnings of files that\n"
         "                     still went in (what is left out is still reported)\n"
         "  -v, --verbose      name every file as it is added, and the images written\n"
         "  -h, --help         show this text\n"
         "      --version      show the version\n"
         "  --                 every argument after it is a name\n"
         "\n"
         "Reports go to standard output, warnings and errors to standard error; when the\n"
         "format's limit of files or sectors is passed, that error comes first.\n"
         "Exit status: 0 when every file went in, 1 when the image was written without some\n"
         "of them (each is reported), 2 when no image was written (or its report could not\n"
         "be written to standard output).\n";
}

}  // namespace morvex
