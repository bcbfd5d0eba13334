// image_volumes_fuzzer.cc: the image-to-volume reader over one hostile image: its files as
// Hobeta volumes, grouped into sets, and each set read to its end by the archive reader from
// memory, as morvex-scan reads it.
//
// Input layout:
//   byte 0  bit 0  the image is an .scl container, else a .trd image (the bytes zero-filled or
//                  cut to the 655360 bytes of one)
//   rest    the image's bytes
// Beyond "no crash": every set holds 1 to 10 volumes in catalogue order, a first volume
// first unless it begins with a later one, later volumes after it, each but the last full; each
// volume made is a Hobeta file of its sector count with a good checksum; the reader ends every
// set with its end or a numbered error, with every heap block given back and every file closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/entry_header.h"
#include "archive/fatal_error.h"
#include "archive/hobeta_header.h"
#include "archive/volume_stream.h"
#include "fuzz_check.h"
#include "platform/memory_host.h"
#include "platform/platform.h"
#include "trdos/image_volumes.h"
#include "trdos/trd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1) return 0;
  const ImageKind kind = (data[0] & 1) != 0 ? ImageKind::Scl : ImageKind::Trd;
  std::vector<uint8_t> image(data + 1, data + size);
  if (kind == ImageKind::Trd) image.resize(kTrdImageSize, 0);
  std::vector<TrdosFile> files;
  if (ReadImageFiles(image.data(), image.size(), kind, files) != kTrdosOk) {
    MORVEX_FUZZ_CHECK(files.empty(), "a refused image gives no files");
    return 0;
  }
  const std::vector<ImageVolumeSet> sets = GroupVolumeSets(files);
  for (const ImageVolumeSet& set : sets) {
    MORVEX_FUZZ_CHECK(!set.volumes.empty() && set.volumes.size() <= kMaxVolumes,
                      "a set holds 1 to 10 volumes");
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
      MORVEX_FUZZ_CHECK(set.volumes[i] < files.size(), "volumes are files of the image");
      MORVEX_FUZZ_CHECK(i == 0 || set.volumes[i] > set.volumes[i - 1], "in catalogue order");
      const VolumeRole role = RoleOf(files[set.volumes[i]]);
      const VolumeRole expected =
          i == 0 && !set.startsWithLater ? VolumeRole::First : VolumeRole::Later;
      MORVEX_FUZZ_CHECK(role == expected, "a first volume first, later volumes after it");
      MORVEX_FUZZ_CHECK(i + 1 == set.volumes.size() || IsFullVolume(files[set.volumes[i]]),
                        "only a full volume has a successor");
    }
  }

  for (const ImageVolumeSet& set : sets) {
    std::vector<MemoryFile> volumes;
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
      const TrdosFile& file = files[set.volumes[i]];
      std::vector<uint8_t> volume = HobetaVolumeOf(file);
      MORVEX_FUZZ_CHECK(volume.size() == kHobetaHeaderSize + file.sectors * kSectorSize,
                        "a volume is its header and its sectors");
      MORVEX_FUZZ_CHECK(ReadLittle16(volume.data() + 15) == HobetaChecksum(volume.data()),
                        "a volume's checksum is right");
      volumes.push_back(
          MemoryFile{std::string("SET.$Z") + static_cast<char>('0' + i), std::move(volume), false});
    }
    MemoryHost host;
    host.memoryFiles = &volumes;
    ArchiveStream stream;
    stream.mode = ArchiveMode::MultiVolume;
    std::snprintf(stream.archiveName, sizeof stream.archiveName, "SET.$Z0");
    std::vector<uint8_t> input(kEntryBufferSize);
    EntryInfo entry;
    int result = kReadDone;
    // Each entry takes at least its header's 22 bytes of at most ten full volumes.
    for (int entries = 0; result == kReadDone; ++entries) {
      MORVEX_FUZZ_CHECK(entries <= 10 * 65280 / 22 + 1, "the reader ends");
      result = ReadEntry(stream, host, entry, input.data());
    }
    CloseVolume(stream, host);
    MORVEX_FUZZ_CHECK(result >= kReadEnd && result <= kNotAnArchive,
                      "a set ends cleanly or with a numbered error");
    MORVEX_FUZZ_CHECK(host.liveBlocks == 0 && host.openFiles == 0,
                      "no block or file outlives the reading");
  }
  return 0;
}
