// scan_worker.cc: loading an archive's volumes and reading it.
#include "scan/scan_worker.h"

#include <map>
#include <utility>

#include "archive/format.h"
#include "scan/collection_finder.h"
#include "scan/salvage_check.h"
#include "trdos/td0_set.h"

namespace morvex {
namespace {

// Loads the volumes of an archive held in memory. A volume on an image whose sectors were not all
// read is cut before the first of them, so that the reader finds it short; unless `whole` (for
// a salvage), when it is loaded up to the image's end with the bad sectors in their places
// (HobetaVolumeToSalvage), so that the salvage reads on through the rest of the volume.
// `volumeFiles` gets each volume's catalogue file (nullptr for one not on an image), valid while
// `cache` holds its image. Returns false with `where` and `error` set for the first that cannot be
// loaded; the volumes before it are kept.
bool LoadVolumes(Host& host, const ScanJob& job, ImageCache& cache, bool whole,
                 std::vector<MemoryVolume>& volumes, std::vector<const DiskFile*>& volumeFiles,
                 std::string& where, std::string& error) {
  auto& images = cache.images;
  for (std::size_t i = 0; i < job.volumes.size(); ++i) {
    const JobVolume& volume = job.volumes[i];
    MemoryVolume loaded;
    if (volume.onImage) {
      loaded.name = job.volumePrefix + static_cast<char>('0' + i);
      const auto key = std::make_pair(volume.source.path, MemberIdentity(volume.source));
      auto found = images.find(key);
      if (found == images.end()) {
        std::vector<uint8_t> bytes;
        std::vector<DiskFile> files;
        int read = kTrdosOk;
        if (volume.imageKind == InputKind::TrdImage) {
          // Only the part of the disk in use: most of an image is empty.
          uint64_t size = 0;
          if (!LoadTrdInUse(host, volume.source, bytes, size, error)) {
            where = volume.shownAt;
            return false;
          }
          read = ReadTrdImageHead(bytes.data(), bytes.size(), size, files);
        } else {
          if (!LoadSource(host, volume.source, LargestFileOfKind(volume.imageKind), bytes, error)) {
            where = volume.shownAt;
            return false;
          }
          if (volume.imageKind == InputKind::Td0Image && !InContainer(volume.source)) {
            std::vector<std::string> setNotes;
            (void)JoinTd0Continuations(host, volume.source.path, bytes, setNotes);
          }
          read = ReadImageFiles(bytes.data(), bytes.size(), volume.imageKind, files);
        }
        if (read != kTrdosOk) {
          where = volume.shownAt;
          error = TrdosErrorMessage(read);
          return false;
        }
        found = images.emplace(key, std::move(files)).first;
      }
      if (volume.fileIndex >= found->second.size()) {
        where = volume.shownAt;
        error = "the image changed while it was scanned";
        return false;
      }
      const DiskFile& file = found->second[volume.fileIndex];
      loaded.bytes = whole ? HobetaVolumeToSalvage(file) : HobetaVolumeAsRead(file);
      volumeFiles.resize(volumes.size(), nullptr);
      volumeFiles.push_back(&file);
    } else {
      loaded.name = job.multiVolume ? job.volumePrefix + static_cast<char>('0' + volume.fileIndex)
                                    : job.volumePrefix;
      if (!LoadSource(host, volume.source, LargestFileOfKind(InputKind::Hobeta), loaded.bytes,
                      error)) {
        if (error != kTooLargeError) {
          where = volume.shownAt;
          return false;
        }
        // No volume is that large: what the reader sees of it is the wrong size alone.
        loaded.bytes.assign(1, 0);
      }
    }
    volumes.push_back(std::move(loaded));
  }
  return true;
}

// --salvage: the volumes of the job in their places, read by the salvage reader. A volume that
// cannot be loaded is missing; the salvage reads on past it.
void SalvageJob(Host& host, const ScanJob& job, const CheckOptions& options, ImageCache& cache,
                JobResult& result) {
  std::vector<SalvagePlace> places;
  std::vector<const DiskFile*> files;
  bool single = !job.multiVolume;
  if (job.kind == JobKind::OnDisk) {
    const std::string prefix = job.diskName.substr(0, job.diskName.size() - 1);
    for (char digit = '0'; digit <= (single ? '0' : '9'); ++digit) {
      SalvagePlace place;
      place.shownAt = single ? job.diskName : prefix + digit;
      FileSource source;
      source.path = place.shownAt;
      std::string error;
      place.given = LoadSource(host, source, kMaxVolumeFileSize, place.bytes, error) ||
                    error == kTooLargeError;
      places.push_back(std::move(place));
    }
  } else {
    const bool onImage = !job.volumes.empty() && job.volumes.front().onImage;
    single = single && !onImage;
    std::vector<MemoryVolume> volumes;
    std::string where;
    std::string error;
    // Only the volumes before one that cannot be loaded; the salvage treats it as missing.
    (void)LoadVolumes(host, job, cache, true, volumes, files, where, error);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
      const std::size_t at = onImage || single ? i : job.volumes[i].fileIndex;
      if (at >= kMaxVolumes) break;
      if (places.size() <= at) places.resize(at + 1);
      // On an image a volume is named as the reader's messages name it: IMAGE/NAME.$Zn.
      places[at].shownAt = onImage ? volumes[i].name : job.volumes[i].shownAt;
      places[at].bytes = std::move(volumes[i].bytes);
      places[at].given = true;
      result.volumes.push_back({job.volumes[i].shownAt, onImage, job.volumes[i].fileIndex + 1});
    }
    for (std::size_t at = 0; at < places.size(); ++at) {
      if (places[at].shownAt.empty()) {
        places[at].shownAt = job.volumePrefix + static_cast<char>('0' + at);
      }
    }
  }
  SalvageArchive(host, places, single, options, result.archive);
  // Where the image lost sectors of a volume, first: the findings in those places follow from it.
  std::vector<std::string> damage;
  for (std::size_t i = 0; i < files.size() && i < places.size(); ++i) {
    if (files[i] == nullptr) continue;
    for (const BadSectorRun& run : files[i]->badRuns)
      damage.push_back(places[i].shownAt + ": " + BadRunText(run));
  }
  std::vector<std::string>& notes = result.archive.volumeNotes;
  notes.insert(notes.begin(), damage.begin(), damage.end());
  result.archive.damagedOnImage = !damage.empty();
  if (job.kind == JobKind::OnDisk) {
    for (const SalvagePlace& place : places) {
      if (place.given) result.volumes.push_back({place.shownAt, false, 0});
    }
  }
}

}  // namespace

const FileSource* FirstImageOf(const ScanJob& job) {
  if (job.kind != JobKind::InMemory || job.volumes.empty() || !job.volumes.front().onImage) {
    return nullptr;
  }
  return &job.volumes.front().source;
}

JobResult RunJob(Host& host, const ScanJob& job, const CheckOptions& options,
                 CheckWorkspace& workspace, ImageCache& cache) {
  JobResult result;
  CheckedArchive& archive = result.archive;
  if (options.salvage && job.kind != JobKind::Failed) {
    SalvageJob(host, job, options, cache, result);
    return result;
  }
  switch (job.kind) {
    case JobKind::Failed:
      archive.fatal = job.fatal;
      archive.fatalText = job.fatalText;
      return result;
    case JobKind::OnDisk: {
      CheckArchiveOnDisk(host, job.diskName, job.multiVolume, options, workspace, archive);
      const std::string prefix = job.diskName.substr(0, job.diskName.size() - 1);
      for (uint32_t i = 0; i < archive.volumesOpened; ++i) {
        result.volumes.push_back(
            {job.multiVolume ? prefix + static_cast<char>('0' + i) : job.diskName, false, 0});
      }
      break;
    }
    case JobKind::InMemory: {
      std::vector<MemoryVolume> volumes;
      std::vector<const DiskFile*> files;
      std::string where;
      std::string error;
      if (!LoadVolumes(host, job, cache, false, volumes, files, where, error)) {
        archive.fatal = kCantOpenArchive;
        archive.fatalText = "can't read " + where + ": " + error;
        return result;
      }
      const bool onImage = !job.volumes.empty() && job.volumes.front().onImage;
      const std::string first =
          onImage || job.multiVolume ? job.volumePrefix + "0" : job.volumePrefix;
      CheckArchiveInMemory(std::move(volumes), first, onImage || job.multiVolume, options,
                           workspace, archive);
      for (uint32_t i = 0; i < archive.volumesOpened && i < job.volumes.size(); ++i) {
        const JobVolume& volume = job.volumes[i];
        result.volumes.push_back({volume.shownAt, volume.onImage, volume.fileIndex + 1});
      }
      // The volume that ended the reading lost sectors on its image: say so.
      if (archive.fatal != 0 && archive.volumesOpened < files.size()) {
        const DiskFile* file = files[archive.volumesOpened];
        if (file != nullptr && !IsWholeFile(*file)) {
          archive.fatalText +=
              " (" + QuotedTrdosName(file->name, file->type) + ": " + SectorTrouble(*file) + ")";
        }
      }
      break;
    }
  }
  if (archive.fatal == kMissingVolume && !job.lookedAt.empty())
    archive.fatalText += "; " + job.lookedAt;
  return result;
}

}  // namespace morvex
