// input_kind.h: the kinds of file that an input may be (a Hobeta file, a .trd image, an .scl
// container, or raw data), how large a file of each kind can be, and the reading of the TR-DOS
// files out of one held whole in memory. Which kind a given input is, is each program's rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/tape_file.h"
#include "trdos/trdos_file.h"

namespace morvex {

enum class InputKind { Hobeta, TrdImage, SclContainer, Tap, Tzx, Raw };

// How the readers take what they read: checksums that alone are wrong (Hobeta headers, tape
// blocks) are taken with `ignoreChecksum`, and so is a Hobeta file longer than its header says
// (the rest left out); `notes` gains a line for each such thing and for each block a tape reader
// passed over.
struct InputReading {
  bool ignoreChecksum = false;
  TapeNotes notes;
};

// The largest file of a kind that its reader can accept: a Hobeta file of 255 sectors, a .trd
// image, an .scl container of 255 files of 255 sectors; a tape at most that of a .tzx holding
// as many bytes as an .scl container. Raw data have no bound of their own.
[[nodiscard]] uint64_t LargestFileOfKind(InputKind kind);

// Appends the TR-DOS files of the `size` bytes of a Hobeta file, a .trd image or an .scl
// container to `files`, in their order (.trd and .scl: deleted files skipped). Raw data carry no
// catalogue values: nothing is appended for them. Returns kTrdosOk or the reader's TrdosError;
// on failure `files` is unchanged.
[[nodiscard]] int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                                 std::vector<TrdosFile>& files);
[[nodiscard]] int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                                 std::vector<TrdosFile>& files, InputReading& reading);

// The kind that the bytes of a file show when its name says nothing: a Hobeta file when its
// first 17 bytes are a valid Hobeta header whose sizes agree with the file, else Raw.
[[nodiscard]] InputKind KindOfContent(const uint8_t* bytes, std::size_t size);

}  // namespace morvex
