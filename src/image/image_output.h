// image_output.h: puts the finished image under its name in one step: written whole to a
// temporary file beside it, then renamed over it, so that the name holds either what it held
// before or the whole image. Building the image is left to the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace morvex {

// The longest name of one path component that the file systems written to take.
inline constexpr std::size_t kLongestFileName = 255;

// True when `output` is taken (a file or a link) and `force` is not given: nothing may be
// written then.
[[nodiscard]] bool OutputIsInTheWay(Host& platform, const char* output, bool force);

// Writes `bytes` to `output`: a new temporary file OUTPUT.tmp (or OUTPUT.tmp1 to OUTPUT.tmp99
// when that is taken), closed and renamed to `output`; an existing `output` is replaced only
// with `force`. Returns true, or false with `error` saying why; no temporary file is then left.
[[nodiscard]] bool WriteImageFile(Host& platform, const char* output, bool force,
                                  const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace morvex
