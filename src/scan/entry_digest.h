// entry_digest.h: the SHA-1 of an entry's data, as the JSON carries it beside the CRC-32s,
// computed by the system's nettle library where the build found it. A library of its own, so
// that nothing else needs nettle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvex {

inline constexpr std::size_t kSha1Size = 20;
using Sha1Digest = std::array<uint8_t, kSha1Size>;

// Puts the SHA-1 of the `size` bytes at `data` in `digest`. Returns false, touching nothing,
// when this build has no SHA-1 (nettle was not found).
[[nodiscard]] bool ComputeSha1(const uint8_t* data, std::size_t size, Sha1Digest& digest);

}  // namespace morvex
