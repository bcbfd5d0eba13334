// any_case_open.h: opening an existing file by its name as typed, or else by the one name of its
// folder that differs from it only in the case of ASCII letters. The folder is searched by the
// host (Host::FindNameIgnoringCase), with the comparison below; choosing among the names is this
// file's.
#pragma once

#include <cstddef>

#include "platform/host.h"

namespace morvex {

// True when the `length` bytes at `a` and at `b` differ at most in the case of ASCII letters.
[[nodiscard]] bool EqualIgnoringAsciiCase(const char* a, const char* b, std::size_t length);

// Opens the existing file `name` as Host::OpenExistingFile does; where no file opens under the
// name as typed, the one name of its folder that equals it but for the case of ASCII letters,
// which is then written over `name` (it has the same length). The exact name always wins; two
// or more such names open none, and `name` stays as it was. Returns true when a file opened.
[[nodiscard]] bool OpenExistingFileAnyCase(Host& host, char* name, FileHandle& file);

}  // namespace morvex
