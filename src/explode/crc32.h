// crc32.h: the check value of an entry's unpacked bytes: the reflected CRC-32 (polynomial
// 0xEDB88320, register preset to all ones) without the final complement.
#pragma once

#include <cstdint>

namespace morvex {

// The register after `count` bytes, with no final complement.
[[nodiscard]] uint32_t EntryCrc(const uint8_t* bytes, uint32_t count);

// Returns 0 when EntryCrc of the first `unpackedSize` bytes equals `crc`, else 5.
[[nodiscard]] int CheckEntryCrc(const uint8_t* bytes, uint32_t unpackedSize, uint32_t crc);

}  // namespace morvex
