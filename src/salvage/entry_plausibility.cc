// entry_plausibility.cc: cheap tests of a would-be entry header.
#include "salvage/entry_plausibility.h"

#include "archive/entry_header.h"

namespace morvex {

uint32_t LeastImplodedSize(uint32_t unpackedSize) {
  const uint32_t bytes = unpackedSize * 17 / (321 * 8);
  return bytes > 0 ? bytes - 1 : 0;
}

bool PlausibleEntryHeader(const uint8_t* header, uint32_t bytesAfter, uint32_t tests) {
  // The most selective test on most garbage comes first: two method values of 256.
  const uint8_t method = header[20];
  if ((tests & kTestMethod) != 0 && method != kStored && method != kImplode) return false;
  const uint32_t packedSize = ReadLittle16(header + 14);
  if (packedSize > bytesAfter) return false;
  // The bytes of the name and the type that morvex cannot show as they are.
  int odd = 0;
  for (int i = 0; i < 9; ++i) odd += (header[i] < 0x20 || header[i] > 0x7F) ? 1 : 0;
  if ((tests & kTestName) != 0 && odd > 1) return false;
  if ((tests & kTestPrintableName) != 0 && odd > 0) return false;
  if ((tests & kTestFlags) != 0 && header[21] > 1) return false;

  EntryInfo info;
  DescribeEntry(header, info);
  if ((tests & kTestSectors) != 0) {
    const uint32_t start = ReadLittle16(header + 9);
    const uint32_t length = ReadLittle16(header + 11);
    const uint32_t stated = header[8] == 'B' ? start + 4 : length;
    if ((stated + kSectorSize - 1) / kSectorSize != header[13]) return false;
  }
  const uint32_t unpacked = info.unpackedSize;
  if ((tests & kTestEmptyEntry) != 0 && unpacked == 0 && (packedSize != 0 || odd > 0)) {
    return false;
  }
  if ((tests & kTestStoredSize) != 0 && method == kStored && packedSize < unpacked) return false;
  if ((tests & kTestImplodedSize) != 0 && method == kImplode &&
      packedSize < LeastImplodedSize(unpacked)) {
    return false;
  }
  return true;
}

}  // namespace morvex
