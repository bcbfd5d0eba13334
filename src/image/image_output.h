// image_output.h: puts the finished images under their names in one step: each written whole to
// a temporary file beside it, then all renamed into place once every one is complete, so that
// each name holds either what it held before or its whole image. Building the images is left to
// the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/atomic_output.h"
#include "platform/platform.h"

namespace morvex {

// The longest name of one path component that the file systems written to take.
inline constexpr std::size_t kLongestFileName = 255;

// True when `output` is taken (a file or a link) and `force` is not given: nothing may be
// written then.
[[nodiscard]] bool OutputIsInTheWay(Host& host, const char* output, bool force);

// The name of disk `number` (from 1) of a split output: OUT.trd gives OUT1.trd, OUT2.trd, ...
[[nodiscard]] std::string SplitOutputName(const char* output, int number);

// The images of one run, written under temporary names OUTPUT.tmp (or OUTPUT.tmp1 to
// OUTPUT.tmp99 when that is taken) until all are there. An existing file under a final name is
// replaced only with `replace`. A set not committed is taken back when it goes away, however
// the run left it (a heap that ran out included).
struct ImageFiles {
  Host& host;
  AtomicOutput output;
  ImageFiles(Host& owner, bool replace) : host(owner) {
    output.temporarySuffix = ".tmp";
    output.replace = replace;
  }
  ImageFiles(const ImageFiles&) = delete;
  ImageFiles& operator=(const ImageFiles&) = delete;
  ~ImageFiles() { AbandonOutput(host, output); }
};

// Writes `bytes` as the next image of `images`, to be named `name`. Returns true, or false with
// `error` saying why; the whole set is then taken back.
[[nodiscard]] bool AddImageFile(Host& host, ImageFiles& images, const std::string& name,
                                const std::vector<uint8_t>& bytes, std::string& error);

// Gives every image its final name. Returns true, or false with `error` saying why; no new file
// is then left, and what stood under the names stands there again.
[[nodiscard]] bool CommitImageFiles(Host& host, ImageFiles& images, std::string& error);

// One image: AddImageFile and CommitImageFiles for `output`.
[[nodiscard]] bool WriteImageFile(Host& host, const char* output, bool force,
                                  const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace morvex
