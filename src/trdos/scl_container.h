// scl_container.h: reads the files of an .scl container: "SINCLAIR", a file count, one
// 14-byte catalogue entry per file, the files' sectors in catalogue order, and a 4-byte sum of
// every byte before it. Reading only; containers are written elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/catalogue_values.h"
#include "trdos/trdos_file.h"

namespace morvex {

// Catalogue entry, 14 bytes: the first 14 bytes of a .trd catalogue entry (name 8, type 1,
// start 2, length 2, sectors 1), without the disk position.
inline constexpr uint32_t kSclCatalogueEntrySize = kCatalogueValuesSize;
inline constexpr uint32_t kSclSignatureSize = 8;
inline constexpr uint32_t kSclMaxFiles = 255;  // the count is one byte
inline constexpr uint32_t kSclChecksumSize = 4;

// The largest container: the signature, the count, then for each of the most files its
// catalogue entry and the most sectors a file holds, and the sum.
inline constexpr uint64_t kSclLargestSize =
    kSclSignatureSize + 1 + uint64_t{kSclMaxFiles} * (kSclCatalogueEntrySize + kMaxFileBytes) +
    kSclChecksumSize;

// Reads the `size`-byte container `bytes` into `files` (appended in catalogue order; entries
// whose name begins with byte 1, deleted files, are skipped, their sectors passed over).
// Returns kTrdosOk, kSclNoSignature, kSclTruncated, kSclTrailingBytes or kSclBadChecksum; on
// failure `files` is unchanged.
[[nodiscard]] int ReadSclContainer(const uint8_t* bytes, std::size_t size,
                                   std::vector<TrdosFile>& files);

}  // namespace morvex
