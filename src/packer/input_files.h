// input_files.h: turns the packer's input files into TR-DOS files: Hobeta files, .trd images,
// .scl containers and tapes by their extension (every file of a catalogue or tape), a file of
// another name by its content (a Hobeta file whatever its name), anything else as raw data under
// a TR-DOS name made from its base name; a container (zip, 7z, tar, ...) as each of its file
// members so. Reads through the host; knows no format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "trdos/input_kind.h"
#include "trdos/trdos_file.h"

namespace morvex {

// The TR-DOS values that a raw file gets. Those not given follow the file's extension, in
// either case: a ".bas" file is a BASIC program (type "B"), a ".scr" file a screen (start
// 16384); any other gets type "C" at 32768.
struct RawFileValues {
  uint8_t type = 'C';
  bool startGiven = false;
  uint16_t start = 32768;  // when not given: 32768. A raw file of type "B" is a program (and its
                           // variables) without a trailer: its start is its size, its length
                           // the program's, which `start` gives when given (else the size)
  bool autostartGiven = false;  // type "B": the trailer holds this autostart line
  uint16_t autostart = 0;
  bool typeGiven = false;  // -t: `type` holds over the extension's
};

// What the last path component's extension makes of `path`: ".trd", ".scl", ".tap" and ".tzx"
// (in any case), ".$" and one character with or without a suffix character (a Hobeta file:
// NAME.$C, NAME.$b, NAME.$C0 to NAME.$Cz, as morvex names extracted files), or anything else
// (raw, unless its content says Hobeta).
[[nodiscard]] InputKind KindOfInput(const std::string& path);

// The TR-DOS name of a raw file: its base name without directory and last extension, cut to 8
// bytes and filled out with blanks.
[[nodiscard]] std::array<uint8_t, kTrdosNameSize> RawFileName(const std::string& path);

// Appends the TR-DOS files of the input `path` to `files` (of a container: those of its file
// members in the order stored, each taken by its member name), read as `reading` says (its notes
// gain the tape blocks passed over). Returns 0, or 1 with `message` saying what is wrong (the file
// cannot be read, its format is damaged, a raw file is too large).
[[nodiscard]] int ReadInputFile(Host& host, const std::string& path, const RawFileValues& raw,
                                InputReading& reading, std::vector<TrdosFile>& files,
                                std::string& message);

}  // namespace morvex
