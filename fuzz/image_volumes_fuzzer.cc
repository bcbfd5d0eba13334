// image_volumes_fuzzer.cc: the image-to-volume reader over one hostile image: its files as
// Hobeta volumes, grouped into sets, and each set read to its end by the archive reader from
// memory, as morvex-scan reads it.
//
// Input layout:
//   byte 0  bit 0  the image is an .scl container, else a .trd image of any size
//           bit 1  (a .trd) the next 64 bytes mark the first 256 sectors: two bits each, 1
//                  missing, 2 damaged, as the readers of other disk formats mark them
//   rest    the image's bytes
// Beyond "no crash": each live file's data are its sectors x 256 bytes, with what was not read
// counted no more than it has; every set holds 1 to 10 volumes in catalogue order, a first volume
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
  const bool scl = (data[0] & 1) != 0;
  const bool marked = !scl && (data[0] & 2) != 0 && size >= 65;
  const std::size_t skip = marked ? 65 : 1;
  const std::vector<uint8_t> image(data + skip, data + size);
  std::vector<DiskFile> files;
  int read = kTrdosOk;
  if (marked) {
    DiskSectors disk;
    read = ReadTrdSectors(image.data(), image.size(), disk);
    for (std::size_t sector = 0; read == kTrdosOk && sector < 256 && sector < disk.states.size();
         ++sector) {
      const int mark = (data[1 + sector / 4] >> (2 * (sector % 4))) & 3;
      if (mark == 1) disk.states[sector] = SectorState::Missing;
      if (mark == 2) disk.states[sector] = SectorState::Damaged;
    }
    DiskCatalogue catalogue;
    if (read == kTrdosOk) read = ReadDiskCatalogue(disk, catalogue);
    for (DiskFile& file : catalogue.files) {
      if (!file.deleted) files.push_back(std::move(file));
    }
  } else {
    read = ReadImageFiles(image.data(), image.size(),
                          scl ? InputKind::SclContainer : InputKind::TrdImage, files);
  }
  if (read != kTrdosOk) {
    MORVEX_FUZZ_CHECK(files.empty(), "a refused image gives no files");
    return 0;
  }
  for (const DiskFile& file : files) {
    MORVEX_FUZZ_CHECK(file.data.size() == file.sectors * std::size_t{kSectorSize},
                      "a file's data are its sectors");
    MORVEX_FUZZ_CHECK(file.cutSectors + file.missingSectors + file.damagedSectors <= file.sectors &&
                          file.soundSectors <= file.sectors &&
                          (file.soundSectors == file.sectors) == IsWholeFile(file),
                      "what was not read is counted no more than the file has");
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
      const DiskFile& file = files[set.volumes[i]];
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
