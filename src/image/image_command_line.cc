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

// Sets the mode of -l or -x; they do not go together.
bool SetMode(ImageCommandLine& commandLine, ImageMode mode, std::string& error) {
  if (commandLine.mode != ImageMode::Write && commandLine.mode != mode) {
    error = "-l lists an image and -x writes its files out: give one of them";
    return false;
  }
  commandLine.mode = mode;
  return true;
}

// The names of -l (IMAGE) and -x (IMAGE [DIR]), and the options that go with neither.
bool TakeImageNames(const std::vector<const char*>& names, ImageCommandLine& commandLine,
                    std::string& error) {
  const bool list = commandLine.mode == ImageMode::List;
  const char* what = list ? "-l" : "-x";
  if (commandLine.label != nullptr || commandLine.append || commandLine.split || commandLine.asIs ||
      (list && commandLine.force)) {
    error = std::string(what) + " reads an image: --label, --append, --split, --as-is and -f " +
            "write one";
    return false;
  }
  if (list && commandLine.noClobber) {
    error = "--no-clobber goes with -x, not -l";
    return false;
  }
  if (commandLine.force && commandLine.noClobber) {
    error = "-f replaces a differing file and --no-clobber keeps it: give one of them";
    return false;
  }
  if (list && commandLine.raw) {
    error = "--raw goes with -x, not -l";
    return false;
  }
  if (names.empty()) {
    error = std::string(what) + " needs an image";
    return false;
  }
  if (names.size() > (list ? 1u : 2u)) {
    // The label was -l before; say so to whoever types it that way.
    error = list ? "-l lists one IMAGE (the disk label is --label NAME)"
                 : "-x takes an IMAGE and at most a folder DIR";
    return false;
  }
  commandLine.image = names[0];
  if (names.size() == 2) commandLine.folder = names[1];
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
    } else if (std::strcmp(argument, "--list") == 0) {
      if (!SetMode(commandLine, ImageMode::List, error)) return false;
    } else if (std::strcmp(argument, "--extract") == 0) {
      if (!SetMode(commandLine, ImageMode::Extract, error)) return false;
    } else if (std::strcmp(argument, "--raw") == 0) {
      commandLine.raw = true;
    } else if (std::strcmp(argument, "--no-clobber") == 0) {
      commandLine.noClobber = true;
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
          if (!SetMode(commandLine, ImageMode::List, error)) return false;
        } else if (*flag == 'x') {
          if (!SetMode(commandLine, ImageMode::Extract, error)) return false;
        } else {
          error = "unknown option -" + std::string(1, *flag);
          return false;
        }
      }
    }
  }
  if (commandLine.help || commandLine.version) return true;
  if (commandLine.mode != ImageMode::Write) return TakeImageNames(names, commandLine, error);
  if (commandLine.raw) {
    error = "--raw goes with -x: the files of an image written out as their data alone";
    return false;
  }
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
         "       morvex-image -l IMAGE\n"
         "       morvex-image -x [--raw] IMAGE [DIR]\n"
         "Writes TR-DOS files into an .scl container or a .trd disk image for emulators;\n"
         "lists the catalogue of a disk image, or writes its files out.\n"
         "An INPUT is a Kelpa archive (NAME, NAME.$Z or NAME.$Zn, as morvex reads it), a\n"
         "Hobeta file (NAME.$C, NAME.$C0, ..., or any file that begins with a valid\n"
         "Hobeta header), a disk image (.scl, .trd, .fdi, .udi or TeleDisk .td0) whose\n"
         "files are copied, or a tape (.tap, or the standard-speed blocks of a .tzx)\n"
         "whose files are copied.\n"
         "\n"
         "Options:\n"
         "  -f, --force        replace OUTPUT if it exists\n"
         "      --label NAME   the label of a .trd disk, up to 8 characters (default: the\n"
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
         "  -l, --list         list the catalogue of IMAGE (any kind of disk image): name,\n"
         "                     type, start, length, sectors and place; deleted files marked\n"
         "  -x, --extract      write the files of IMAGE into the folder DIR (default: the\n"
         "                     current one) as Hobeta files, named as morvex names them;\n"
         "                     a file already there with the same bytes is left alone, a\n"
         "                     differing one gets the next free name (with -f it is\n"
         "                     replaced); a file the image lost sectors of is left out\n"
         "                     and named\n"
         "      --raw          with -x: each file's data alone, as NAME.T\n"
         "      --no-clobber   with -x: leave a differing file as it is, unwritten\n"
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
         "be written to standard output). With -l and -x: 0 when every file is whole (and,\n"
         "with -x, written), 1 when one is not, 2 when the image cannot be read.\n";
}

}  // namespace morvex
