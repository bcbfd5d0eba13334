// scl_writer.h: writes an .scl container for a list of files: "SINCLAIR", the file count, one
// 14-byte catalogue entry per file, the files' sectors in the same order, and the 4-byte
// little-endian sum of every byte before it. Reading one back is scl_container.h's job.
#pragma once

#include <cstdint>
#include <vector>

#include "trdos/scl_container.h"
#include "trdos/trdos_file.h"

namespace morvex {

enum SclWriteResult : int {
  kSclWritten = 0,
  kSclTooManyFiles = 1,  // more than kSclMaxFiles
  kSclNameIsAMark = 2,   // a name begins with byte 0 or 1 (NameReadsAsMark)
};

// The size of the container for `files`: 8 + 1 + 14 per file + their sectors + 4.
[[nodiscard]] std::size_t SclContainerSize(const std::vector<TrdosFile>& files);

// Lays out the container for `files`, in their order and with their names as they are, into
// `container` (replacing what it held). Returns kSclWritten, or kSclTooManyFiles or
// kSclNameIsAMark with `container` unchanged.
[[nodiscard]] int BuildSclContainer(const std::vector<TrdosFile>& files,
                                    std::vector<uint8_t>& container);

}  // namespace morvex
