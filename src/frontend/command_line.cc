// command_line.cc: options, the archive name and its resolution.
#include "frontend/command_line.h"

#include <cstring>

#include "archive/fatal_error.h"

namespace morvex {
namespace {

bool Opens(Host& platform, const char* name) {
  FileHandle file;
  if (!OpenExistingFile(platform, name, file)) return false;
  CloseFile(platform, file);
  return true;
}

}  // namespace

// The mode the name's extension implies: Single for ".$Z", MultiVolume for ".$Z" and a digit,
// else Unresolved. Only the last point of the last path component counts.
ArchiveMode ModeFromExtension(const char* name, std::size_t length) {
  for (std::size_t i = length; i-- > 0;) {
    const char c = name[i];
    if (c == '/' || c == '\\') return ArchiveMode::Unresolved;
    if (c != '.') continue;
    const char* rest = name + i + 1;
    const std::size_t restLength = length - i - 1;
    if (restLength < 2 || rest[0] != '$' || (rest[1] != 'Z' && rest[1] != 'z')) {
      return ArchiveMode::Unresolved;
    }
    if (restLength == 2) return ArchiveMode::Single;
    if (restLength == 3 && rest[2] >= '0' && rest[2] <= '9') return ArchiveMode::MultiVolume;
    return ArchiveMode::Unresolved;
  }
  return ArchiveMode::Unresolved;
}

int ParseCommandLine(int argc, char** argv, CommandLine& commandLine) {
  if (argc < 2) return -1;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '-') {
      const int letter = static_cast<unsigned char>(argument[1]) & 0xDF;
      if (letter == 'T') {
        commandLine.testFlag = 1;
      } else if (letter == 'V') {
        commandLine.listFlag = 1;
      } else {
        return -1;
      }
    } else {
      if (commandLine.archiveArgument != nullptr) return -1;
      commandLine.archiveArgument = argument;
    }
  }
  return commandLine.archiveArgument == nullptr ? -1 : 0;
}

int ResolveArchiveName(Host& platform, const char* argument, ArchiveStream& stream,
                       const char*& errorArgument) {
  const std::size_t length = std::strlen(argument);
  ArchiveMode mode = ModeFromExtension(argument, length);
  // Without an extension ".$Z" and "0" are appended; otherwise the name keeps its length.
  const std::size_t longest = mode == ArchiveMode::Unresolved ? length + 4 : length;
  if (longest + 1 > kArchiveNameSize) {
    errorArgument = argument;
    return kCantOpenArchive;
  }
  char* name = stream.archiveName;
  std::memcpy(name, argument, length + 1);
  errorArgument = name;
  std::size_t nameLength = length;
  if (mode == ArchiveMode::MultiVolume) name[--nameLength] = '\0';  // the typed digit is not used
  if (mode == ArchiveMode::Unresolved) {
    std::memcpy(name + nameLength, ".$Z", 4);
    nameLength += 3;
  }
  if (mode != ArchiveMode::MultiVolume) {
    if (Opens(platform, name)) {
      stream.mode = ArchiveMode::Single;
      return 0;
    }
    if (mode == ArchiveMode::Single) return kCantOpenArchive;
  }
  name[nameLength] = '0';
  name[nameLength + 1] = '\0';
  if (Opens(platform, name)) {
    stream.mode = ArchiveMode::MultiVolume;
    return 0;
  }
  if (mode == ArchiveMode::Unresolved) name[nameLength] = '\0';
  return kCantOpenArchive;
}

}  // namespace morvex
