// image_kind.h: the C API's image kinds (morvex_image_kind) as the registry's input kinds, in one
// place for every call that takes one. What the calls do with an image is theirs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvex/morvex.h"
#include "trdos/input_kind.h"

namespace morvex {

// The registry's kind to read the `size` bytes of `image` as: the kind their content shows when
// it shows one, else `kind`'s row (with MORVEX_IMAGE_AUTO, a .trd). Returns MORVEX_OK,
// MORVEX_INVALID_ARGUMENT (no such kind) or MORVEX_BAD_IMAGE (the content is another kind's
// than a disk image's, a Hobeta file's say).
[[nodiscard]] morvex_result DiskKindOf(morvex_image_kind kind, const uint8_t* image,
                                       std::size_t size, InputKind& diskKind);

// The C API's number for a disk kind of the registry.
[[nodiscard]] morvex_image_kind ApiKindOf(InputKind kind);

}  // namespace morvex
