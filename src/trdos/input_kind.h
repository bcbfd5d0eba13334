// input_kind.h: the kinds of file that an input may be (a Hobeta file, a .trd image, an .scl
// container, or raw data), how large a file of each kind can be, and the reading of the TR-DOS
// files out of one held whole in memory. Which kind a given input is, is each program's rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/trdos_file.h"

namespace morvex {

enum class InputKind { Hobeta, TrdImage, SclContainer, Raw };

// The largest file of a kind that its reader can accept: a Hobeta file of 255 sectors, a .trd
// image, an .scl container of 255 files of 255 sectors. Raw data have no bound of their own.
[[nodiscard]] uint64_t LargestFileOfKind(InputKind kind);

// Appends the TR-DOS files of the `size` bytes of a Hobeta file, a .trd image or an .scl
// container to `files`, in their order (.trd and .scl: deleted files skipped). Raw data carry no
// catalogue values: nothing is appended for them. Returns kTrdosOk or the reader's TrdosError;
// on failure `files` is unchanged.
[[nodiscard]] int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                                 std::vector<TrdosFile>& files);

}  // namespace morvex
