// crc32.h: the check value of an entry's unpacked bytes: the reflected CRC-32 (polynomial
// 0xEDB88320, register preset to all ones) without the final complement. Computed by folding
// with carry-less multiplies where the processor has them (on 256-bit registers where it can),
// by sixteen table look-ups at a time otherwise; the per-byte form they agree with lives in
// reference_crc32.h.
#pragma once

#include <cstdint>

namespace morvex {

// The verdict of the check; Bad is reported as "file fails CRC check".
enum class [[nodiscard]] CrcCheck : int{
    Good = 0,
    Bad = 5,
};

// The register after `count` bytes, with no final complement.
[[nodiscard]] uint32_t EntryCrc(const uint8_t* bytes, uint32_t count);

// Returns Good when EntryCrc of the first `unpackedSize` bytes equals `crc`, else Bad.
[[nodiscard]] CrcCheck CheckEntryCrc(const uint8_t* bytes, uint32_t unpackedSize, uint32_t crc);

// The ways EntryCrc may compute the value; all give the same.
enum class CrcForm {
  Fold,      // carry-less multiplies folding 64 bytes at a time
  Slices,    // sixteen table look-ups per 16 bytes
  WideFold,  // carry-less multiplies on 256-bit registers folding 128 bytes at a time
};

// Whether this processor can run the Fold form (EntryCrc uses it then, where it has no WideFold).
[[nodiscard]] bool CrcFoldAvailable();

// Whether this processor can run the WideFold form (EntryCrc uses it then).
[[nodiscard]] bool CrcWideFoldAvailable();

// Goes on from register `crc` over `count` bytes in the given form, with no final complement.
// Fold only where CrcFoldAvailable(), WideFold only where CrcWideFoldAvailable().
[[nodiscard]] uint32_t CrcUpdate(CrcForm form, uint32_t crc, const uint8_t* bytes, uint32_t count);

}  // namespace morvex
