// td0_fuzzer.cc: the TeleDisk reader over a hostile set of volumes.
//
// Input layout:
//   byte 0  bits 0-1  the number of volumes (0 and 1: one)
//           bit 2     each volume is a 12-byte header and a stream that the tests' compressor
//                     packs first (the header made "td" with a right CRC), so that the runs reach
//                     the parser through the expander; else each is a file as it is
//   then    for each volume but the last, its size (2 bytes); the last takes the rest
// Beyond "no crash", no hang and no read outside the input (ASan): a read disk keeps the rules of
// disk_sectors_check.h; the signature test agrees with the refused header of a single file; a
// stream that expands past the limit is refused, never read in part.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "disk_sectors_check.h"
#include "support/td0_writer.h"
#include "trdos/td0_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1) return 0;
  const std::size_t count = (data[0] & 3) < 2 ? 1 : data[0] & 3;
  if (size < 1 + 2 * (count - 1)) return 0;
  std::vector<std::vector<uint8_t>> files(count);
  std::size_t at = 1 + 2 * (count - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t wanted = i + 1 < count ? ReadLittle16(data + 1 + 2 * i) : size - at;
    const std::size_t taken = std::min(wanted, size - at);
    files[i].assign(data + at, data + at + taken);
    at += taken;
    if ((data[0] & 4) != 0 && files[i].size() >= kTd0HeaderSize) {
      std::vector<uint8_t>& file = files[i];
      file[0] = 't';
      file[1] = 'd';
      file[4] = static_cast<uint8_t>(kTd0FirstAdvancedVersion + file[4] % 10);
      StoreLittle16(file.data() + 10, TeleDiskCrc16(file.data(), 10));
      const std::vector<uint8_t> packed =
          testing::CompressLzhuf(std::vector<uint8_t>(file.begin() + kTd0HeaderSize, file.end()));
      file.resize(kTd0HeaderSize);
      file.insert(file.end(), packed.begin(), packed.end());
    }
  }
  std::vector<Td0Volume> volumes;
  for (const std::vector<uint8_t>& file : files) volumes.push_back({file.data(), file.size()});
  DiskSectors disk;
  const int result = ReadTd0Volumes(volumes, disk);
  fuzz::CheckDiskSectors(result, disk);
  // (A later volume's header may be the one refused.)
  if ((result == kTd0NoSignature || result == kTd0BadHeader) && files.size() == 1) {
    MORVEX_FUZZ_CHECK(!IsTd0Image(files[0].data(), files[0].size()),
                      "a refused first header fails the signature test");
  }
  return 0;
}
