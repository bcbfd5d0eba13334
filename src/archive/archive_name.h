// archive_name.h: what a file's name says by itself, the one home of every rule on names: the
// file name within a path and its extension, an archive's names (a single NAME.$Z, a volume
// NAME.$Zn of a set) and those its volumes go by, and a Hobeta file's name NAME.$T with the
// suffix morvex adds to a name taken. Pure functions of the text; opening files is left to others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/volume_stream.h"

namespace morvex {

// The last path component of `path`: what follows its last '/' or '\\' (both separate the
// parts of a path, so that a Windows path names its file and not its folder).
[[nodiscard]] std::string_view FileNameOf(std::string_view path);

// True when the file name of `path` ends in '.' and `extension` (lower-case ASCII, without the
// point), the case of its letters aside, after a name of at least one character: "GAME.TRD" has
// the extension "trd", ".trd" (a hidden file's name) has none.
[[nodiscard]] bool HasExtension(std::string_view path, std::string_view extension);

// What the extension of the last path component says: Single for ".$Z" or ".$z", MultiVolume
// for that and one digit, Unresolved for anything else (no extension, another one, a name whose
// last '.' lies before a '/' or '\\'). The name before the point may be empty.
[[nodiscard]] ArchiveMode ModeFromExtension(const char* name, std::size_t length);
[[nodiscard]] inline ArchiveMode ModeFromExtension(std::string_view name) {
  return ModeFromExtension(name.data(), name.size());
}

// The volume digit of a name NAME.$Zn (0 to 9); -1 for any other name.
[[nodiscard]] int VolumeDigit(std::string_view name);

// `name` without the ".$Z" or ".$Zn" that ModeFromExtension reads; the whole name when it reads
// none.
[[nodiscard]] std::string_view ArchiveStem(std::string_view name);

// The name of volume `volume` (0 to 9) of the set `stem` ("GAMES" gives "GAMES.$Z3"), or with
// kSingleArchive the single archive's name "GAMES.$Z".
inline constexpr int kSingleArchive = -1;
[[nodiscard]] std::string VolumeName(std::string_view stem, int volume);

// The stem under which the volumes of a set found on a disk image are named (VolumeName), from
// the eight bytes of its first volume's TR-DOS name: each byte that no file name shows (a blank,
// one outside printable ASCII, '/' or '\\') as '_', and trailing '_' cut but never the first.
[[nodiscard]] std::string VolumeSetStem(const uint8_t* trdosName);

// True when `candidate`, a file name without a folder, is one that the volumes of the archive
// `archiveName` (NAME.$Z or NAME.$Zn, with or without a folder) go by: NAME.$Z or NAME.$Z0 to
// NAME.$Z9, the case of ASCII letters aside. False for any candidate when `archiveName` is no
// archive's name.
[[nodiscard]] bool IsArchiveOwnName(std::string_view archiveName, std::string_view candidate);

// True when the file name of `path` is a Hobeta file's: a name of at least one character, '.',
// '$' and the type character, then at most the suffix morvex adds to a name taken (a digit or a
// lower-case letter: NAME.$C, NAME.$C7, NAME.$Cq). Archive volumes (NAME.$Z, NAME.$Z0) are
// Hobeta files too.
[[nodiscard]] bool HasHobetaName(std::string_view path);

// What a file's name says of it as a container.
enum class ContainerName : uint8_t {
  None,
  Container,  // NAME.zip, .7z, .rar, .tar (also .tar.gz, .tgz, ... .tar.xz), .lha, .lzh, .cab, .iso
  SingleStream,  // NAME.gz, NAME.bz2, NAME.xz of one file: its member is NAME
};
[[nodiscard]] ContainerName ContainerNameOf(std::string_view fileName);

// The name of the one member of a single compressed file: "disk.trd.gz" gives "disk.trd".
[[nodiscard]] std::string SingleMemberName(std::string_view fileName);

}  // namespace morvex
