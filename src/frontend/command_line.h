// command_line.h: the options and the one archive name, and the resolution of that name to a
// single archive NAME.$Z or to volume 0 of a set NAME.$Z0 by test opens.
#pragma once

#include <cstddef>

#include "archive/volume_stream.h"
#include "platform/platform.h"

namespace morvex {

struct CommandLine {
  int listFlag = 0;                       // 1 with -v
  int testFlag = 0;                       // 1 with -t
  const char* archiveArgument = nullptr;  // the name as typed
};

// Reads the arguments after argv[0]: options -t and -v (only the letter after '-' counts, in
// either case) and exactly one name, in any order. Returns 0, or -1 when the usage text is due
// (no argument, another option letter, a second name, no name).
[[nodiscard]] int ParseCommandLine(int argc, char** argv, CommandLine& commandLine);

// What the extension of the last path component says: Single for ".$Z" or ".$z", MultiVolume
// for that and one digit, Unresolved for anything else (no extension, another one, a name whose
// last '.' lies before a '/' or '\\').
[[nodiscard]] ArchiveMode ModeFromExtension(const char* name, std::size_t length);

// Turns `argument` into stream.archiveName and stream.mode: NAME tries NAME.$Z, then NAME.$Z0;
// NAME.$Z tries only itself; NAME.$Zn tries only NAME.$Z0. Nothing is left open. Returns 0, or
// FatalError 1 with stream.archiveName naming the last candidate, or with `argument` itself when
// the name would not fit the name buffer.
[[nodiscard]] int ResolveArchiveName(Host& platform, const char* argument, ArchiveStream& stream,
                                     const char*& errorArgument);

}  // namespace morvex
