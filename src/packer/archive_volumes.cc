// archive_volumes.cc: volume layout and the all-or-nothing writer.
#include "packer/archive_volumes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "archive/hobeta_header.h"
#include "frontend/command_line.h"

namespace morvex {
namespace {

constexpr char kFirstMarker[] = "ZIP";          // offsets 8 to 10: type "Z", start "IP"
constexpr char kLaterMarker[] = "********ZIP";  // offsets 0 to 10
constexpr int kMostTemporaryTries = 100;

VolumeFile MakeVolume(const std::string& name, const uint8_t* share, uint32_t shareBytes,
                      bool first, const OwnName& ownName) {
  const uint32_t sectors = (shareBytes + kSectorSize - 1) / kSectorSize;
  VolumeFile volume;
  volume.name = name;
  volume.bytes.assign(kHobetaHeaderSize + sectors * kSectorSize, 0);
  uint8_t* header = volume.bytes.data();
  if (first) {
    std::copy(ownName.begin(), ownName.end(), header);
    std::memcpy(header + 8, kFirstMarker, 3);
  } else {
    std::memcpy(header, kLaterMarker, 11);
  }
  header[11] = shareBytes & 0xFF;  // length: the volume's share of the stream
  header[12] = shareBytes >> 8;
  header[13] = 0;
  header[14] = static_cast<uint8_t>(sectors);
  StoreHobetaChecksum(header);
  std::copy(share, share + shareBytes, header + kHobetaHeaderSize);
  return volume;
}

// Removes the files this writer made; used on the way out of a failure.
void RemoveAll(Host& platform, const std::vector<std::string>& names) {
  for (const std::string& name : names) RemoveFile(platform, name.c_str());
}

// Creates a temporary file beside `name` and writes `bytes` to it. Returns true with the
// temporary name in `temporary`.
bool WriteTemporary(Host& platform, const std::string& name, const std::vector<uint8_t>& bytes,
                    std::string& temporary) {
  FileHandle file;
  bool created = false;
  for (int attempt = 0; attempt < kMostTemporaryTries && !created; ++attempt) {
    temporary = name + ".part" + (attempt == 0 ? std::string() : std::to_string(attempt));
    created = CreateNewFile(platform, temporary.c_str(), file);
  }
  if (!created) return false;
  const bool written = WriteFile(platform, file, bytes.data(), bytes.size());
  const bool closed = CloseFile(platform, file);
  if (written && closed) return true;
  RemoveFile(platform, temporary.c_str());
  return false;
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
  const std::size_t slash = singleName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? singleName : singleName.substr(slash + 1);
  base.resize(base.size() - 3);  // ".$Z"
  OwnName name;
  name.fill(' ');
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), name.size()), name.begin());
  return name;
}

int LayOutVolumes(const std::vector<uint8_t>& stream, const std::string& singleName,
                  const OwnName& ownName, std::vector<VolumeFile>& volumes) {
  volumes.clear();
  if (stream.empty()) return kVolumesNoEntry;
  if (stream.size() > kLongestStream) return kVolumesTooLong;
  const auto size = static_cast<uint32_t>(stream.size());
  if (size <= kVolumeStreamBytes) {
    volumes.push_back(MakeVolume(singleName, stream.data(), size, true, ownName));
    return kVolumesOk;
  }
  for (uint32_t offset = 0, number = 0; offset < size; offset += kVolumeStreamBytes, ++number) {
    const uint32_t share = std::min(kVolumeStreamBytes, size - offset);
    const std::string name = singleName + static_cast<char>('0' + number);
    volumes.push_back(MakeVolume(name, stream.data() + offset, share, number == 0, ownName));
  }
  return kVolumesOk;
}

std::vector<std::string> ArchiveFileNames(const std::string& singleName) {
  std::vector<std::string> names{singleName};
  for (char digit = '0'; digit <= '9'; ++digit) names.push_back(singleName + digit);
  return names;
}

int WriteVolumes(Host& platform, const std::vector<VolumeFile>& volumes,
                 const std::string& singleName, bool overwrite, std::string& failedName) {
  const std::vector<std::string> archiveNames = ArchiveFileNames(singleName);
  if (!overwrite) {
    for (const std::string& name : archiveNames) {
      if (NameIsTaken(platform, name.c_str())) {
        failedName = name;
        return kVolumesExist;
      }
    }
  }
  // Room for every name first: once a temporary file exists, nothing may fail to track it.
  std::vector<std::string> temporaries;
  temporaries.reserve(volumes.size());
  for (const VolumeFile& volume : volumes) {
    std::string temporary;
    if (!WriteTemporary(platform, volume.name, volume.bytes, temporary)) {
      RemoveAll(platform, temporaries);
      failedName = volume.name;
      return kVolumesCantWrite;
    }
    temporaries.push_back(std::move(temporary));
  }
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (!RenameFile(platform, temporaries[i].c_str(), volumes[i].name.c_str(), overwrite)) {
      // The volumes renamed so far are this run's own files: take them back too.
      for (std::size_t j = 0; j < i; ++j) RemoveFile(platform, volumes[j].name.c_str());
      for (std::size_t j = i; j < temporaries.size(); ++j) {
        RemoveFile(platform, temporaries[j].c_str());
      }
      failedName = volumes[i].name;
      return kVolumesCantWrite;
    }
  }
  for (const std::string& name : archiveNames) {
    const bool written = std::any_of(volumes.begin(), volumes.end(),
                                     [&](const VolumeFile& volume) { return volume.name == name; });
    if (!written && NameIsTaken(platform, name.c_str())) RemoveFile(platform, name.c_str());
  }
  return kVolumesOk;
}

}  // namespace morvex
