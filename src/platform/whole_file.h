// whole_file.h: a whole file read into memory through the host, with a size limit that is
// tested before a byte is read, so that an input too large for what it claims to be costs
// nothing. What a file holds, and what a caller says about a failure, is left to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace morvex {

enum class WholeFileResult : int {
  Read = 0,      // every byte is in `bytes`
  CantOpen,      // no ordinary file of that name opens for reading
  CantTellSize,  // its size cannot be determined
  TooLarge,      // it is larger than the limit; nothing was read
  CantRead,      // a read failed or came up short
};

// Reads the file `name` into `bytes` (replacing what it held) when it is at most `limit` bytes
// long. `size` is the file's size once it is known (for TooLarge, Read and CantRead). The file is
// closed again on every way out. Returns a WholeFileResult.
[[nodiscard]] WholeFileResult ReadWholeFile(Host& host, const char* name, uint64_t limit,
                                            std::vector<uint8_t>& bytes, uint64_t& size);

// ReadWholeFile for the file `name` of the held folder `folder`.
[[nodiscard]] WholeFileResult ReadWholeFileInFolder(Host& host, FolderHandle& folder,
                                                    const char* name, uint64_t limit,
                                                    std::vector<uint8_t>& bytes, uint64_t& size);

}  // namespace morvex
