// image_volumes.h: a disk image as the Kelpa archive volumes it carries: each catalogue file as
// the Hobeta volume it becomes when copied off the disk, and the volumes grouped into sets in
// catalogue order. Reading the images is the registry's readers' job (input_kind.h); which image
// comes after this one (where a set runs on) is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "trdos/disk_catalogue.h"
#include "trdos/input_kind.h"
#include "trdos/trdos_file.h"

namespace morvex {

// What a catalogue file is to an archive. A volume is a file of type 'Z' whose start field holds
// the bytes "IP" (so that bytes 8 to 10 of its Hobeta header read "ZIP"); a later volume's name
// is eight asterisks as well.
enum class VolumeRole : uint8_t { None, First, Later };

// Reads the live files (deleted ones skipped) of the `size`-byte image `bytes` of `kind` into
// `files`, in catalogue order, whole or not. Returns kTrdosOk or the reader's error; `files` is
// unchanged on failure.
[[nodiscard]] int ReadImageFiles(const uint8_t* bytes, std::size_t size, InputKind kind,
                                 std::vector<DiskFile>& files);

// Reads the live files of a .trd image of `imageSize` bytes from its first `headSize` bytes (at
// least its catalogue), as ReadImageFiles would; sectors after the head read as zero bytes, so
// that the head must hold every live file (TrdBytesInUse) when their data matter. Returns
// kTrdosOk or the reader's error; `files` is unchanged on failure.
[[nodiscard]] int ReadTrdImageHead(const uint8_t* head, std::size_t headSize, uint64_t imageSize,
                                   std::vector<DiskFile>& files);

// The role of a catalogue file.
[[nodiscard]] VolumeRole RoleOf(const TrdosFile& file);

// True when the volume's share of the stream is full, so that the set goes on after it.
[[nodiscard]] bool IsFullVolume(const TrdosFile& file);

// The Hobeta file that `file` becomes when copied off the disk: the 17-byte header made from its
// catalogue values (with its checksum), then its sectors.
[[nodiscard]] std::vector<uint8_t> HobetaVolumeOf(const TrdosFile& file);

// The same file as far as it was read: the header, then its sectors up to the first that is cut,
// missing or damaged, so that a reader finds it short.
[[nodiscard]] std::vector<uint8_t> HobetaVolumeAsRead(const DiskFile& file);

// The same file for a salvage: the header, then every sector up to the image's end, those
// missing in their places as zero bytes and those damaged as read, so that the salvage reads on
// through the rest of the file; the sectors cut by the image's end (always the file's last ones)
// are left off, so that it finds the file cut short there.
[[nodiscard]] std::vector<uint8_t> HobetaVolumeToSalvage(const DiskFile& file);

// One set of volumes on an image, as indexes into its files in catalogue order.
struct ImageVolumeSet {
  std::vector<uint32_t> volumes;
  // The set begins with a later volume: the image opens with the rest of a set begun elsewhere
  // (on the image before it), or, with nothing to continue, a set whose first volume is lost.
  bool startsWithLater = false;
  // The last volume is full, the set has fewer than ten volumes and no other volume follows it
  // on this image: the set may go on at the start of the next image.
  bool runsOn = false;
};

// Groups the volumes among `files` into sets. A first volume begins a set; each later volume
// joins the set before it while that set's last volume is full and it has fewer than ten; a
// later volume that can join nothing begins a set of its own (startsWithLater). Files that are
// not volumes are passed over.
[[nodiscard]] std::vector<ImageVolumeSet> GroupVolumeSets(const std::vector<DiskFile>& files);

}  // namespace morvex
