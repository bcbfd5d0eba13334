// image_kind.cc: the C API's image kinds, looked up in the registry.
#include "capi/image_kind.h"

namespace morvex {

morvex_result DiskKindOf(morvex_image_kind kind, const uint8_t* image, std::size_t size,
                         InputKind& diskKind) {
  if (kind == MORVEX_IMAGE_AUTO) {
    if (image == nullptr) return MORVEX_BAD_IMAGE;
    const InputKind byContent = KindOfContent(image, size);
    // No signature at all: a .trd, whose description may be anything, is all it can be.
    diskKind = byContent == InputKind::Raw ? InputKind::TrdImage : byContent;
    return IsDiskKind(diskKind) ? MORVEX_OK : MORVEX_BAD_IMAGE;
  }
  for (const InputKindRow& row : InputKindRows()) {
    if (row.apiKind < 0 || row.apiKind != static_cast<int>(kind)) continue;
    // The kind given is what a name would say: content that shows another kind wins, as it does
    // for files (an .scl container handed over as a .trd is read as an .scl).
    const InputKind byContent =
        image == nullptr ? InputKind::Raw : KindToRead(row.kind, image, size, size);
    if (!IsDiskKind(byContent)) return MORVEX_BAD_IMAGE;
    diskKind = byContent;
    return MORVEX_OK;
  }
  return MORVEX_INVALID_ARGUMENT;
}

morvex_image_kind ApiKindOf(InputKind kind) {
  return static_cast<morvex_image_kind>(RowOf(kind).apiKind);
}

}  // namespace morvex
