// entry_plausibility.h: the cheap tests that 22 bytes must pass before the salvage reader takes
// them for an entry header and spends a decode on them. Each test looks at the header alone (and
// how many stream bytes follow it); the CRC check decides in the end.
#pragma once

#include <cstdint>

namespace morvex {

// The tests, one bit each, so that a benchmark can measure what each one pays.
enum PlausibilityTest : uint32_t {
  kTestMethod = 1 << 0,         // method 0 (stored) or 3 (imploded): no other can be unpacked
  kTestName = 1 << 1,           // of the 8 name bytes and the type, at most one outside 0x20-0x7F
  kTestPrintableName = 1 << 2,  // all nine within 0x20-0x7F (stricter than kTestName)
  kTestSectors = 1 << 3,        // the size from length (or start + 4) needs exactly `sectors`
  kTestStoredSize = 1 << 4,     // stored: packedSize at least unpackedSize
  kTestImplodedSize = 1 << 5,   // imploded: packedSize at least what unpackedSize takes
  kTestFlags = 1 << 6,          // flags 0 or 1
  kTestEmptyEntry = 1 << 7,     // an entry of no bytes: no packed bytes and a printable name
};

// What the search uses (where the stream is followed, headers are read as morvex reads them).
// kTestMethod and the size tests refuse only what cannot unpack from these bytes alone; kTestName
// allows one byte shown as '?' among nine, for a name with a colour code; kTestEmptyEntry holds
// entries of no bytes to more, since their CRC (the crc field being 0xFFFFFFFF) proves nothing,
// and runs of 0xFF in screens and code make such "entries" anywhere. kTestPrintableName,
// kTestSectors and kTestFlags would refuse real entries (names with control codes, catalogue
// entries with spare sectors, flags with unused bits set) and are there to be measured.
inline constexpr uint32_t kSalvageTests =
    kTestMethod | kTestName | kTestStoredSize | kTestImplodedSize | kTestEmptyEntry;

// The fewest packed bytes that imploded data of `unpackedSize` bytes can take: every decoding
// step costs at least 17 bits (flag, 6 low distance bits, two codes of one bit or more and the 8
// extra length bits) and yields at most 321 bytes; a step without the extra bits costs 9 bits or
// more for at most 65 bytes, which is dearer still. One byte less for the look-ahead.
[[nodiscard]] uint32_t LeastImplodedSize(uint32_t unpackedSize);

// True when the 22 bytes at `header` pass `tests` and the packed data they announce fit in the
// `bytesAfter` stream bytes that follow them.
[[nodiscard]] bool PlausibleEntryHeader(const uint8_t* header, uint32_t bytesAfter, uint32_t tests);

}  // namespace morvex
