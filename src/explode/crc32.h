// crc32.h: the check value of an entry's unpacked bytes: the reflected CRC-32 (polynomial
// 0xEDB88320, register preset to all ones) without the final complement.
#pragma once

#include <cstdint>

namespace morvex {

// The register after `count` bytes, with no final complement.
[[nodiscard]] uint32_t EntryCrc(const uint8_t* bytes, uint32_t count);

// The verdict of the check; Bad is reported as "file fails CRC check".
enum class [[nodiscard]] CrcCheck : int{
    Good = 0,
    Bad = 5,
};

// Returns Good when EntryCrc of the first `unpackedSize` bytes equals `crc`, else Bad.
[[nodiscard]] CrcCheck CheckEntryCrc(const uint8_t* bytes, uint32_t unpackedSize, uint32_t crc);

}  // namespace morvex
