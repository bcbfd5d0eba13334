// input_files.h: turns the packer's input files into TR-DOS files: Hobeta files, .trd images
// and .scl containers by their extension (every file of a catalogue), anything else as raw data
// under a TR-DOS name made from its base name. Reads through the platform; knows no format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "trdos/input_kind.h"
#include "trdos/trdos_file.h"

namespace morvex {

// The TR-DOS values that a raw file gets.
struct RawFileValues {
  uint8_t type = 'C';
  bool startGiven = false;
  uint16_t start = 32768;  // when not given: 32768; for type "B" start and length are then both
                           // the file's size less 4, so that every byte of it travels
};

// What the last path component's extension makes of `path`: ".trd" and ".scl" (in any case),
// ".$" and one character (a Hobeta file: NAME.$C, NAME.$b), or anything else (raw).
[[nodiscard]] InputKind KindOfInput(const std::string& path);

// The TR-DOS name of a raw file: its base name without directory and last extension, cut to 8
// bytes and filled out with blanks.
[[nodiscard]] std::array<uint8_t, kTrdosNameSize> RawFileName(const std::string& path);

// Appends the TR-DOS files of the input `path` to `files`. Returns 0, or 1 with `message` saying
// what is wrong (the file cannot be read, its format is damaged, a raw file is too large).
[[nodiscard]] int ReadInputFile(Host& platform, const std::string& path, const RawFileValues& raw,
                                std::vector<TrdosFile>& files, std::string& message);

}  // namespace morvex
