// udi_fuzzer.cc: the .udi reader over one hostile image: the input as it is, or (byte 0 bit 0)
// with its closing CRC-32 made right first, so that the runs reach past the check into the
// tracks as often as a real file does.
// Beyond "no crash" and no read outside the input (ASan): a read disk keeps the rules of
// disk_sectors_check.h; a file whose CRC-32 was made right, and whose size field is true, reads
// with no note of a CRC mismatch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"
#include "disk_sectors_check.h"
#include "trdos/udi_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1) return 0;
  std::vector<uint8_t> image(data + 1, data + size);
  const bool fixCrc = (data[0] & 1) != 0 && image.size() >= kUdiHeaderSize + 4;
  if (fixCrc) {
    StoreLittle32(image.data() + 4, static_cast<uint32_t>(image.size() - 4));
    StoreLittle32(image.data() + image.size() - 4, UdiCrc32(image.data(), image.size() - 4));
  }
  DiskSectors disk;
  const int result = ReadUdiImage(image.data(), image.size(), disk);
  fuzz::CheckDiskSectors(result, disk);
  if (result == kTrdosOk && fixCrc) {
    for (const std::string& note : disk.notes) {
      MORVEX_FUZZ_CHECK(note.find("CRC-32 does not match") == std::string::npos,
                        "a right CRC-32 is taken as right");
    }
  }
  return 0;
}
