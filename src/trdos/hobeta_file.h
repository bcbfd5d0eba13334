// hobeta_file.h: reads a TR-DOS file out of a whole Hobeta file held in memory: the catalogue
// values from its 17-byte header and the sectors that follow. Writing one is the archive's job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trdos/trdos_file.h"

namespace morvex {

// Fills `file` from the `size` bytes of a Hobeta file. The header's checksum must match, its
// byte 13 must be 0 and the data part must be exactly `sectors` x 256 bytes. Returns kTrdosOk,
// kHobetaTooShort, kHobetaBadChecksum, kHobetaBadSectorField or kHobetaSizeMismatch; `file` is
// changed only on success. With `ignoreChecksum` a checksum that alone is wrong is taken.
[[nodiscard]] int ReadHobetaFile(const uint8_t* bytes, std::size_t size, TrdosFile& file,
                                 bool ignoreChecksum = false);

// True when the `size` bytes are a Hobeta file by their content: a header that passes every
// check of ReadHobetaFile, the checksum included, and a data part of the size it states.
[[nodiscard]] bool IsHobetaFile(const uint8_t* bytes, std::size_t size);

}  // namespace morvex
