// scl_container.h: reads the files of an .scl container: "SINCLAIR", a file count, one 14-byte
// catalogue entry per file, the files' sectors in catalogue order, and a 4-byte sum of every
// byte before it. Containers are read as found: any number of sectors, a check sum missing,
// wrong or followed by more bytes (each a note), a last file cut short. Reading only; containers
// are written by scl_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/catalogue_values.h"
#include "trdos/disk_catalogue.h"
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

// True when the bytes begin with "SINCLAIR".
[[nodiscard]] bool HasSclSignature(const uint8_t* bytes, std::size_t size);

// Reads the `size`-byte container `bytes` into `catalogue` (replacing what it held): every file
// in catalogue order, deleted ones (name beginning with byte 1) included; a file whose sectors
// run past the container's end is cut (a partial last sector with them), and so is every file
// after it. A check sum that is missing, cut, wrong or followed by bytes is a note. Returns
// kTrdosOk, kSclNoSignature or kSclTruncated (the container ends inside its count or its
// catalogue); `catalogue` is changed only on success.
[[nodiscard]] int ReadSclCatalogue(const uint8_t* bytes, std::size_t size,
                                   DiskCatalogue& catalogue);

// Appends the live files of the container to `files` in catalogue order (a cut file with zero
// bytes for the sectors it lacks). Returns as ReadSclCatalogue; on failure `files` is unchanged.
[[nodiscard]] int ReadSclContainer(const uint8_t* bytes, std::size_t size,
                                   std::vector<TrdosFile>& files);

}  // namespace morvex
