// trd_image.h: reads a TR-DOS disk image (.trd): the disk's logical sectors one after another,
// 256 bytes each, from track 0 sector 0 to wherever the file ends. A standard disk is 80 tracks x
// 2 sides (655360 bytes), but images are found cut after their last used track, of 40 tracks, or
// longer; every size that holds the catalogue is read. Reading only; images are written by
// trd_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/disk_catalogue.h"
#include "trdos/disk_sectors.h"
#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr uint32_t kTrdImageSize = 655360;  // a standard disk: 2560 sectors
inline constexpr uint64_t kTrdLargestImage = uint64_t{kDiskMaxSectors} * kSectorSize;

// Fills `disk` from the `size`-byte image `bytes`: every whole sector Good, a partial last
// sector and the rest of its track Missing, two sides. Returns kTrdosOk, kTrdNoCatalogue (fewer
// bytes than the 9 catalogue sectors) or kTrdTooLarge (more than 128 cylinders x 2 sides).
[[nodiscard]] int ReadTrdSectors(const uint8_t* bytes, std::size_t size, DiskSectors& disk);

// As ReadTrdSectors for an image of `imageSize` bytes of which only the first `headSize` are in
// `head`: the sectors after the head read as zero bytes. For the catalogue alone, or for files
// that the head holds whole (TrdBytesInUse).
[[nodiscard]] int ReadTrdHeadSectors(const uint8_t* head, std::size_t headSize, uint64_t imageSize,
                                     DiskSectors& disk);

// The bytes at the start of a .trd image that hold its catalogue and every live file's sectors
// (the rest of a disk is often empty), from its first 2304 bytes or more; 0 when the catalogue
// is not whole in them.
[[nodiscard]] uint64_t TrdBytesInUse(const uint8_t* head, std::size_t headSize);

// Reads the catalogue of the `size`-byte image `bytes` (ReadTrdSectors, then ReadDiskCatalogue).
// Returns kTrdosOk or their error; `catalogue` is changed only on success.
[[nodiscard]] int ReadTrdCatalogue(const uint8_t* bytes, std::size_t size,
                                   DiskCatalogue& catalogue);

// Appends the live files of the image to `files` in catalogue order (a file cut by the image's
// end with zero bytes for the sectors it lacks) and sets its description `info`. Returns as
// ReadTrdCatalogue; on failure `files` and `info` are unchanged.
[[nodiscard]] int ReadTrdImage(const uint8_t* bytes, std::size_t size,
                               std::vector<TrdosFile>& files, TrdDiskInfo& info);

}  // namespace morvex
