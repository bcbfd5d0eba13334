// image_volumes.cc: catalogue files as archive volumes, and their sets.
#include "trdos/image_volumes.h"

#include <algorithm>

#include "archive/hobeta_header.h"
#include "trdos/trd_image.h"

namespace morvex {

namespace {

std::vector<DiskFile> LiveFiles(DiskCatalogue& catalogue) {
  std::vector<DiskFile> live;
  for (DiskFile& file : catalogue.files) {
    if (!file.deleted) live.push_back(std::move(file));
  }
  return live;
}

}  // namespace

int ReadImageFiles(const uint8_t* bytes, std::size_t size, InputKind kind,
                   std::vector<DiskFile>& files) {
  DiskCatalogue catalogue;
  const int read = ReadImageCatalogue(kind, bytes, size, catalogue);
  if (read != kTrdosOk) return read;
  for (DiskFile& file : LiveFiles(catalogue)) files.push_back(std::move(file));
  return kTrdosOk;
}

int ReadTrdImageHead(const uint8_t* head, std::size_t headSize, uint64_t imageSize,
                     std::vector<DiskFile>& files) {
  DiskSectors disk;
  int read = ReadTrdHeadSectors(head, headSize, imageSize, disk);
  DiskCatalogue catalogue;
  if (read == kTrdosOk) read = ReadDiskCatalogue(disk, catalogue);
  if (read != kTrdosOk) return read;
  for (DiskFile& file : LiveFiles(catalogue)) files.push_back(std::move(file));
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

std::vector<uint8_t> HobetaVolumeAsRead(const DiskFile& file) {
  std::vector<uint8_t> volume = HobetaVolumeOf(file);
  // The data of a file with bad sectors are sure only up to the first of them.
  if (!IsWholeFile(file))
    volume.resize(kHobetaHeaderSize + std::size_t{file.soundSectors} * kSectorSize);
  return volume;
}

std::vector<uint8_t> HobetaVolumeToSalvage(const DiskFile& file) {
  std::vector<uint8_t> volume = HobetaVolumeOf(file);
  volume.resize(volume.size() - std::size_t{file.cutSectors} * kSectorSize);
  return volume;
}

std::vector<ImageVolumeSet> GroupVolumeSets(const std::vector<DiskFile>& files) {
  std::vector<ImageVolumeSet> sets;
  // The set that the next later volume may join, if any.
  ImageVolumeSet* open = nullptr;
  for (uint32_t index = 0; index < files.size(); ++index) {
    const VolumeRole role = RoleOf(files[index]);
    if (role == VolumeRole::None) continue;
    if (role == VolumeRole::First || open == nullptr) {
      sets.push_back(ImageVolumeSet{{}, role == VolumeRole::Later, false});
      open = &sets.back();
    }
    open->volumes.push_back(index);
    if (!IsFullVolume(files[index]) || open->volumes.size() >= kMaxVolumes) open = nullptr;
  }
  // Only the last set can run on: any set before it is followed by another volume.
  if (open != nullptr) open->runsOn = true;
  return sets;
}

}  // namespace morvex
