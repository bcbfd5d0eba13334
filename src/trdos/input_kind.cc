// input_kind.cc: the size bounds of the input kinds and the one place that picks their reader.
#include "trdos/input_kind.h"

#include <utility>

#include "archive/format.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"

namespace morvex {

uint64_t LargestFileOfKind(InputKind kind) {
  switch (kind) {
    case InputKind::Hobeta:
      return kHobetaHeaderSize + kMaxFileBytes;
    case InputKind::TrdImage:
      return kTrdImageSize;
    case InputKind::SclContainer:
      // The signature, the count, then per file its catalogue entry and sectors; the sum.
      return kSclSignatureSize + 1 +
             uint64_t{kSclMaxFiles} * (kSclCatalogueEntrySize + kMaxFileBytes) + 4;
    case InputKind::Raw:
      break;
  }
  return UINT64_MAX;
}

int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                   std::vector<TrdosFile>& files) {
  switch (kind) {
    case InputKind::Hobeta: {
      TrdosFile file;
      const int result = ReadHobetaFile(bytes, size, file);
      if (result == kTrdosOk) files.push_back(std::move(file));
      return result;
    }
    case InputKind::TrdImage: {
      TrdDiskInfo info;
      return ReadTrdImage(bytes, size, files, info);
    }
    case InputKind::SclContainer:
      return ReadSclContainer(bytes, size, files);
    case InputKind::Raw:
      break;
  }
  return kTrdosOk;
}

}  // namespace morvex
