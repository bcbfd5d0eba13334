// tape_file.h: reads the TR-DOS files out of a tape held whole in memory: a .tap file (blocks of
// a 2-byte length, a flag byte, the bytes and a check byte) or the standard-speed data blocks
// of a .tzx file, which hold the same blocks. Each header block and the data block after it
// become one file: a Program as a BASIC file (type B), Bytes as a code file (type C) at its
// start. Also makes BASIC files for TR-DOS from a program's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trdos/trdos_file.h"

namespace morvex {

// The last line number a BASIC program may have, and so the last autostart line.
inline constexpr uint16_t kLastBasicLine = 9999;

// The four bytes that follow a BASIC file's program and variables on a TR-DOS disk: 0x80 0xAA
// and the autostart line, little-endian, or four zero bytes for a program without one.
inline constexpr uint8_t kAutostartMarker[2] = {0x80, 0xAA};
inline constexpr uint32_t kBasicTrailerSize = 4;

// A BASIC file as TR-DOS keeps it: `size` bytes of program and variables (its start field),
// of which the first `programLength` are the program (its length field), then the trailer.
// `autostart` holds the line, or is negative for none. `size` is at most kMaxFileBytes - 4.
[[nodiscard]] TrdosFile MakeBasicFile(const std::array<uint8_t, kTrdosNameSize>& name,
                                      const uint8_t* bytes, uint32_t size, uint32_t programLength,
                                      int autostart);

// What the tape reader says about the blocks it passed over (headerless data, other block kinds),
// one line each, for the program to show as warnings.
using TapeNotes = std::vector<std::string>;

// True when the `size` bytes are a .tap file by their content: blocks of a 2-byte length (at
// least 2: the flag and the check byte) that follow each other to the exact end, the first
// block's check byte matching its bytes.
[[nodiscard]] bool IsTapFile(const uint8_t* bytes, std::size_t size);

// Appends the files of the `size` bytes of a .tap file (`tzx` false) or a .tzx file to `files`.
// A block whose check byte does not match is refused unless `ignoreChecksum`. Returns kTrdosOk or
// kTapeTruncated, kTapeBadChecksum, kTzxNoSignature, kTzxUnknownBlock or kTapeFileTooLarge; on
// failure `files` is unchanged. `notes` gains a line for every block passed over.
// True when the bytes begin with the .tzx signature "ZXTape!" and its end-of-text byte.
[[nodiscard]] bool HasTzxSignature(const uint8_t* bytes, std::size_t size);

[[nodiscard]] int ReadTapeFiles(const uint8_t* bytes, std::size_t size, bool tzx,
                                bool ignoreChecksum, std::vector<TrdosFile>& files,
                                TapeNotes& notes);

}  // namespace morvex
