// output_target.h: what stands under an output name the user gave, and so what writing it
// means: a new file, a file replaced, a device or pipe written into, or something never to be
// replaced by a file. Which of these a program allows (-f) and what it says is the program's.
#pragma once

#include <cstddef>

#include "platform/host.h"

namespace morvex {

enum class OutputTarget : int {
  Create = 0,     // nothing stands there: a new file
  Replace,        // an ordinary file (not a link): replaced whole
  WriteInto,      // a device or a named pipe, or a link to one: written into as it is
  Link,           // a symbolic link to a file, a folder or nothing: replaced only with -f
  Folder,         // a folder: never replaced
  CantBeWritten,  // a socket, a block device, or a name that cannot be looked at
};

// Looks at `name` without changing anything. Returns what writing it would mean.
[[nodiscard]] OutputTarget LookAtOutput(Host& host, const char* name);

// Writes all `count` bytes into the device or pipe `name` (WriteInto). Returns false when it
// does not open as one or a write or the close fails.
[[nodiscard]] bool WriteIntoSpecial(Host& host, const char* name, const void* bytes,
                                    std::size_t count);

}  // namespace morvex
