// archive_volumes.cc: volume layout and the all-or-nothing writer.
#include "packer/archive_volumes.h"

#include <algorithm>

#include "archive/archive_name.h"
#include "archive/hobeta_header.h"
#include "archive/volume_stream.h"
#include "platform/atomic_output.h"

namespace morvex {
namespace {

VolumeFile MakeVolume(const std::string& name, const uint8_t* share, uint32_t shareBytes,
                      uint8_t number, const OwnName& ownName) {
  const uint32_t sectors = (shareBytes + kSectorSize - 1) / kSectorSize;
  VolumeFile volume;
  volume.name = name;
  volume.bytes.assign(kHobetaHeaderSize + sectors * kSectorSize, 0);
  WriteVolumeHeader(number, ownName, shareBytes, volume.bytes.data());
  std::copy(share, share + shareBytes, volume.bytes.data() + kHobetaHeaderSize);
  return volume;
}

}  // namespace

std::string SingleArchiveName(const std::string& argument) {
  switch (ModeFromExtension(argument.c_str(), argument.size())) {
    case ArchiveMode::Single:
      return argument;
    case ArchiveMode::MultiVolume:
      return argument.substr(0, argument.size() - 1);
    default:
      return argument + ".$Z";
  }
}

OwnName DefaultOwnName(const std::string& singleName) {
  const std::string_view base = ArchiveStem(FileNameOf(singleName));
  OwnName name;
  name.fill(' ');
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), name.size()), name.begin());
  return name;
}

VolumeResult LayOutVolumes(const std::vector<uint8_t>& stream, const std::string& singleName,
                           const OwnName& ownName, std::vector<VolumeFile>& volumes) {
  volumes.clear();
  if (stream.empty()) return kVolumesNoEntry;
  if (stream.size() > kLongestStream) return kVolumesTooLong;
  const auto size = static_cast<uint32_t>(stream.size());
  if (size <= kMaxFileBytes) {
    volumes.push_back(MakeVolume(singleName, stream.data(), size, 0, ownName));
    return kVolumesOk;
  }
  uint8_t number = 0;
  for (uint32_t offset = 0; offset < size; offset += kMaxFileBytes, ++number) {
    const uint32_t share = std::min(kMaxFileBytes, size - offset);
    const std::string name = singleName + static_cast<char>('0' + number);
    volumes.push_back(MakeVolume(name, stream.data() + offset, share, number, ownName));
  }
  return kVolumesOk;
}

std::vector<std::string> ArchiveFileNames(const std::string& singleName, bool eitherCase) {
  std::vector<std::string> names{singleName};
  for (char digit = '0'; digit <= '9'; ++digit) names.push_back(singleName + digit);
  if (eitherCase && !singleName.empty()) {
    std::string other = singleName;
    other.back() = other.back() == 'Z' ? 'z' : 'Z';
    names.push_back(other);
    for (char digit = '0'; digit <= '9'; ++digit) names.push_back(other + digit);
  }
  return names;
}

std::size_t LastComponentLength(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name.size() : name.size() - slash - 1;
}

VolumeResult WriteVolumes(Host& host, const std::vector<VolumeFile>& volumes,
                          const std::string& singleName, ExistingArchive existing,
                          std::string& failedName, std::vector<std::string>& notRemoved) {
  const std::vector<std::string> archiveNames =
      ArchiveFileNames(singleName, existing != ExistingArchive::ReplaceSameCase);
  if (existing == ExistingArchive::Refuse) {
    for (const std::string& name : archiveNames) {
      if (NameIsTaken(host, name.c_str())) {
        failedName = name;
        return kVolumesExist;
      }
    }
  }
  AtomicOutput output;
  output.temporarySuffix = kVolumeTemporarySuffix;
  output.replace = existing != ExistingArchive::Refuse;
  if (output.replace) {
    // The old archive's other names go with the rest: a stale volume would be read with the
    // new ones, and an old set is removed only once the new one is in place.
    for (const std::string& name : archiveNames) {
      const bool written =
          std::any_of(volumes.begin(), volumes.end(),
                      [&](const VolumeFile& volume) { return volume.name == name; });
      if (!written) output.alsoReplace.push_back(name);
    }
  }
  for (const VolumeFile& volume : volumes) {
    const OutputResult added = AddOutputFile(host, output, volume.name, volume.bytes);
    if (added != OutputResult::Written) {
      failedName = volume.name;
      return added == OutputResult::CantCreate ? kVolumesCantCreate : kVolumesCantWrite;
    }
  }
  const OutputResult committed = CommitOutput(host, output);
  if (committed != OutputResult::Written) {
    failedName = output.failedName;
    return committed == OutputResult::NameTaken ? kVolumesExist : kVolumesCantWrite;
  }
  notRemoved = output.notRemoved;
  return kVolumesOk;
}

}  // namespace morvex
