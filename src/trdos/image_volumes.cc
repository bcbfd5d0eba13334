// image_volumes.cc: catalogue files as archive volumes, and their sets.
#include "trdos/image_volumes.h"

#include <algorithm>

#include "archive/hobeta_header.h"
#include "trdos/scl_container.h"
#include "trdos/trd_image.h"

namespace morvex {

// The disk information that ReadTrdImage fills in is dropped here; callers get the files alone.
int ReadImageFiles(const uint8_t* bytes, std::size_t size, ImageKind kind,
                   std::vector<TrdosFile>& files) {
  if (kind == ImageKind::Scl) return ReadSclContainer(bytes, size, files);
  TrdDiskInfo info;
  return ReadTrdImage(bytes, size, files, info);
}

// Takes values from the catalogue alone, so each file's `data` stays empty; ReadTrdImageHead fills
// it in.
int ReadTrdCatalogue(const uint8_t* head, std::size_t headSize, uint64_t imageSize,
                     std::vector<TrdosFile>& files) {
  constexpr std::size_t kCatalogueBytes = kTrdCatalogueEntries * kTrdCatalogueEntrySize;
  if (imageSize != kTrdImageSize || headSize < kCatalogueBytes) return kTrdWrongSize;
  std::vector<TrdosFile> found;
  for (uint32_t index = 0; index < kTrdCatalogueEntries; ++index) {
    const uint8_t* entry = head + index * kTrdCatalogueEntrySize;
    if (entry[0] == 0x00) break;     // the end of the catalogue
    if (entry[0] == 0x01) continue;  // a deleted file
    TrdosFile file;
    LoadCatalogueValues(entry, file);
    // Byte 15 counts tracks and byte 14 sectors within one: track 1, sector 9 gives (16 + 9) * 256
    // = 6400.
    const uint32_t offset = (uint32_t{entry[15]} * kTrdSectorsPerTrack + entry[14]) * kSectorSize;
    const uint32_t dataSize = uint32_t{file.sectors} * kSectorSize;
    // Testing `offset` first keeps the subtraction from wrapping below zero.
    if (offset > kTrdImageSize || dataSize > kTrdImageSize - offset) return kTrdFileOutsideImage;
    found.push_back(std::move(file));
  }
  // Files are appended only once every entry has passed, so a failure leaves `files` as it was.
  for (TrdosFile& file : found) files.push_back(std::move(file));
  return kTrdosOk;
}

// Gives the end of the furthest file, so gaps between files count as in use. A head too short for
// the catalogue gives 0.
uint64_t TrdBytesInUse(const uint8_t* head, std::size_t headSize) {
  constexpr std::size_t kCatalogueBytes = kTrdCatalogueEntries * kTrdCatalogueEntrySize;
  if (headSize < kCatalogueBytes) return 0;
  // The disk's description in sector 8 is read too, as the whole image would be.
  uint64_t end = 9 * kSectorSize;
  for (uint32_t index = 0; index < kTrdCatalogueEntries; ++index) {
    const uint8_t* entry = head + index * kTrdCatalogueEntrySize;
    if (entry[0] == 0x00) break;
    if (entry[0] == 0x01) continue;
    const uint64_t offset = (uint64_t{entry[15]} * kTrdSectorsPerTrack + entry[14]) * kSectorSize;
    const uint64_t fileEnd = offset + uint64_t{entry[13]} * kSectorSize;
    // A file of 27 sectors at track 1, sector 0 ends at 4096 + 6912 = 11008. The cap keeps a
    // damaged entry from asking for more than an image holds; ReadTrdCatalogue is what refuses
    // such an entry.
    end = std::max(end, std::min<uint64_t>(fileEnd, kTrdImageSize));
  }
  return end;
}

int ReadTrdImageHead(const uint8_t* head, std::size_t headSize, uint64_t imageSize,
                     std::vector<TrdosFile>& files) {
  std::vector<TrdosFile> found;
  const int read = ReadTrdCatalogue(head, headSize, imageSize, found);
  if (read != kTrdosOk) return read;
  // ReadTrdCatalogue skipped the same entries in the same order.
  std::size_t next = 0;
  for (uint32_t index = 0; index < kTrdCatalogueEntries && next < found.size(); ++index) {
    const uint8_t* entry = head + index * kTrdCatalogueEntrySize;
    if (entry[0] == 0x00) break;
    if (entry[0] == 0x01) continue;
    const std::size_t offset =
        (std::size_t{entry[15]} * kTrdSectorsPerTrack + entry[14]) * kSectorSize;
    const std::size_t size = std::size_t{found[next].sectors} * kSectorSize;
    // The catalogue check was against the whole image; this one is against the bytes held, which
    // may be fewer.
    if (offset + size > headSize) return kTrdFileOutsideImage;
    found[next].data.assign(head + offset, head + offset + size);
    ++next;
  }
  for (TrdosFile& file : found) files.push_back(std::move(file));
  return kTrdosOk;
}

VolumeRole RoleOf(const TrdosFile& file) {
  // "IP" read as a little-endian start field.
  if (file.type != 'Z' || file.start != ('I' | ('P' << 8))) return VolumeRole::None;
  const bool asterisks =
      std::all_of(file.name.begin(), file.name.end(), [](uint8_t byte) { return byte == '*'; });
  return asterisks ? VolumeRole::Later : VolumeRole::First;
}

bool IsFullVolume(const TrdosFile& file) { return file.length == kMaxFileBytes; }

// The vector starts zeroed, so sectors that `data` doesn't fill stay zero, and data beyond the
// stated sectors is cut. 27 sectors make 17 + 6912 = 6929 bytes.
std::vector<uint8_t> HobetaVolumeOf(const TrdosFile& file) {
  std::vector<uint8_t> volume(kHobetaHeaderSize + std::size_t{file.sectors} * kSectorSize);
  WriteHobetaHeader(file, volume.data());
  const std::size_t count = std::min(file.data.size(), volume.size() - kHobetaHeaderSize);
  std::copy(file.data.begin(), file.data.begin() + static_cast<std::ptrdiff_t>(count),
            volume.begin() + kHobetaHeaderSize);
  return volume;
}

// Files that are no volumes are passed over without closing a set. A full first volume at 0,
// another file at 1 and a short later volume at 2 give one set holding 0 and 2, with `runsOn`
// false.
std::vector<ImageVolumeSet> GroupVolumeSets(const std::vector<TrdosFile>& files) {
  std::vector<ImageVolumeSet> sets;
  // The set that the next later volume may join, if any.
  ImageVolumeSet* open = nullptr;
  for (uint32_t index = 0; index < files.size(); ++index) {
    const VolumeRole role = RoleOf(files[index]);
    if (role == VolumeRole::None) continue;
    // A first volume starts a new set even while one is open; a later volume does so only when
    // none is open, and the set is then marked as starting with a later one.
    if (role == VolumeRole::First || open == nullptr) {
      sets.push_back(ImageVolumeSet{{}, role == VolumeRole::Later, false});
      // `push_back` may move the sets and leave the old pointer dangling, so `open` must be taken
      // again after each one.
      open = &sets.back();
    }
    open->volumes.push_back(index);
    // A volume that isn't full ends its set, as does reaching kMaxVolumes; a later volume after
    // that begins another set.
    if (!IsFullVolume(files[index]) || open->volumes.size() >= kMaxVolumes) open = nullptr;
  }
  // Only the last set can run on: any set before it is followed by another volume.
  if (open != nullptr) open->runsOn = true;
  return sets;
}

}  // namespace morvex
