// fdi_fuzzer.cc: the .fdi reader over one hostile image (the input as it is).
// Beyond "no crash" and no read outside the input (ASan): a read disk keeps the rules of
// disk_sectors_check.h; its track table lies inside the input, so its cylinders and sides are no
// more than the input has room for; the signature test agrees with the reader's refusals.
#include <cstddef>
#include <cstdint>

#include "disk_sectors_check.h"
#include "trdos/fdi_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  DiskSectors disk;
  const int result = ReadFdiImage(data, size, disk);
  fuzz::CheckDiskSectors(result, disk);
  if (result == kTrdosOk) {
    MORVEX_FUZZ_CHECK(uint64_t{disk.cylinders} * disk.sides * kFdiTrackHeaderSize <= size,
                      "every track read has its header in the input");
    MORVEX_FUZZ_CHECK(IsFdiImage(data, size), "a read image passes the signature test");
  }
  if (result == kFdiNoSignature || result == kFdiBadGeometry) {
    MORVEX_FUZZ_CHECK(!IsFdiImage(data, size), "a refused header fails the signature test");
  }
  return 0;
}
