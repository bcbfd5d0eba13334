// collection_finder.cc: the walk, the names that make an archive, and sets across images.
#include "scan/collection_finder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>
#include <utility>

#include "archive/archive_name.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "scan/archive_check.h"
#include "scan/container_walk.h"
#include "scan/natural_order.h"
#include "scan/shown_path.h"
#include "trdos/input_kind.h"
#include "trdos/td0_set.h"
#include "trdos/trd_image.h"

namespace morvex {
namespace {

// One file of a folder, on disk or in a container.
struct FolderFile {
  std::string name;
  // For a member of a .zip file, the path here is that of the .zip file itself, and the member
  // index picks the file inside it.
  FileSource source;
  uint64_t size = 0;
  uint64_t device = 0;  // on disk: with the inode, what makes it the same file
  uint64_t inode = 0;
};

// What a file's name says it is.
enum class NameKind { Other, Single, FirstVolume, LaterVolume, Image, Container };

NameKind NameKindOf(const std::string& name, InputKind& imageKind) {
  // NAME.$Z, NAME.$Zd, either case of z; the name before the point may be empty, as morvex
  // allows.
  switch (ModeFromExtension(name)) {
    case ArchiveMode::Single:
      return NameKind::Single;
    case ArchiveMode::MultiVolume:
      return VolumeDigit(name) == 0 ? NameKind::FirstVolume : NameKind::LaterVolume;
    default:
      break;
  }
  const InputKind byName = KindOfName(name.c_str());
  if (IsDiskKind(byName)) {
    imageKind = byName;
    return NameKind::Image;
  }
  if (ContainerNameOf(name) != ContainerName::None) return NameKind::Container;
  return NameKind::Other;
}

// A path below an extraction folder: always with '/', which every host follows.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A folder name safe to make under the output folder: never empty, "." or "..".
std::string SafeFolderName(std::string name) {
  // The underscore goes in front, so ".." becomes "_.." and an empty name becomes "_".
  if (name.empty() || name == "." || name == "..") name.insert(0, "_");
  return name;
}

// The volumes of one image, as the finder keeps them once the image's bytes are gone.
struct ImageVolumeInfo {
  // An index into the image's catalogue, which must therefore keep the order in which it was read.
  uint32_t fileIndex = 0;
  uint64_t bytes = 0;
  std::array<uint8_t, 8> name{};
};
struct ImageSummary {
  FolderFile file;
  std::string shown;
  std::string relative;  // the image's path under -x DIR
  InputKind kind = InputKind::TrdImage;
  bool readable = false;
  std::vector<DiskFile> catalogue;  // live files' catalogue values only; data dropped
  std::vector<ImageVolumeSet> sets;
  std::string readAs;  // the kind it was read as when its name says another (the registry's word)
};

struct Finder {
  Host& host;
  const FindOptions& options;
  FindResult& result;
  MemberStore& store;
  std::set<std::pair<uint64_t, uint64_t>> seenFiles;    // device and inode
  std::set<std::pair<uint64_t, uint64_t>> seenFolders;  // device and inode
};

// A path as the report shows it: joined with the host's separator.
std::string Shown(const Finder& finder, const std::string& folder, const std::string& name) {
  return ShownJoin(finder.host.PathSeparator(), folder, name);
}

void Problem(Finder& finder, const std::string& path, const std::string& message) {
  finder.result.problems.push_back(FindProblem{path, message, {}, {}});
}

void Skipped(Finder& finder, const std::string& path, const std::string& reason) {
  ++finder.result.skipped;
  finder.result.skippedFiles.push_back(SkippedFile{path, reason});
}

// Why a file that holds no image or archive is passed over, by its name and content.
std::string SkipReason(InputKind byName, InputKind byContent) {
  const InputKind kind = byContent != InputKind::Raw ? byContent : byName;
  if (kind == InputKind::Tap || kind == InputKind::Tzx) {
    return std::string(RowOf(kind).description) + ", which morvex-scan does not read";
  }
  if (kind == InputKind::Hobeta) return "a Hobeta file that is no archive volume";
  return "not an image or archive";
}

// True the first time a file on disk is met (a member of a container is always new).
bool FirstTime(Finder& finder, const FolderFile& file) {
  if (InContainer(file.source)) return true;
  return finder.seenFiles.insert({file.device, file.inode}).second;
}

JobVolume ImageVolume(const ImageSummary& image, const ImageVolumeInfo& volume) {
  JobVolume out;
  out.source = image.file.source;
  out.shownAt = image.shown;
  out.onImage = true;
  out.imageKind = image.kind;
  out.fileIndex = volume.fileIndex;
  out.bytes = volume.bytes;
  return out;
}

ImageVolumeInfo VolumeInfo(const ImageSummary& image, uint32_t fileIndex) {
  const TrdosFile& file = image.catalogue[fileIndex];
  ImageVolumeInfo info;
  info.fileIndex = fileIndex;
  info.bytes = kHobetaHeaderSize + uint64_t{file.sectors} * kSectorSize;
  info.name = file.name;
  return info;
}

// Reads an image's catalogue; reports it when it cannot be read or is not an image.
void SummariseImage(Finder& finder, ImageSummary& image) {
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<DiskFile> files;
  int read = kTrdosOk;
  uint64_t size = 0;
  // The head shows what the file is; for a .trd the catalogue is all that grouping needs, and
  // the workers read the volumes.
  if (!LoadSourceHead(finder.host, image.file.source, kSignatureHeadSize, bytes, size, error)) {
    Problem(finder, image.shown, error);
    return;
  }
  const InputKind byName = image.kind;
  const InputKind kind = KindToRead(byName, bytes.data(), bytes.size(), size);
  if (!IsDiskKind(kind)) {
    Skipped(finder, image.shown, ReadAsNote(byName, kind) + ", no disk image");
    return;
  }
  if (kind != byName) {
    image.kind = kind;
    image.readAs = RowOf(kind).word;
    finder.result.notes.push_back(FindProblem{image.shown, ReadAsNote(byName, kind), {}, {}});
  }
  if (image.kind == InputKind::TrdImage) {
    read = ReadTrdImageHead(bytes.data(), bytes.size(), size, files);
  } else {
    if (!LoadSource(finder.host, image.file.source, LargestFileOfKind(image.kind), bytes, error)) {
      Problem(finder, image.shown, error);
      return;
    }
    if (image.kind == InputKind::Td0Image && !InContainer(image.file.source)) {
      std::vector<std::string> setNotes;
      (void)JoinTd0Continuations(finder.host, image.file.source.path, bytes, setNotes);
    }
    read = ReadImageFiles(bytes.data(), bytes.size(), image.kind, files);
  }
  if (read != kTrdosOk) {
    Problem(finder, image.shown, TrdosErrorMessage(read));
    return;
  }
  for (TrdosFile& file : files) {
    file.data.clear();
    file.data.shrink_to_fit();
  }
  image.sets = GroupVolumeSets(files);
  image.catalogue = std::move(files);
  image.readable = true;
}

ScanJob ImageSetJob(const Finder& finder, const ImageSummary& image, const ImageVolumeSet& set) {
  ScanJob job;
  job.kind = JobKind::InMemory;
  job.shown = image.shown;
  job.extractFolder = image.relative;
  const ImageVolumeInfo first = VolumeInfo(image, set.volumes.front());
  const std::string ownName = SafeFolderName(CleanTrdosName(first.name.data()));
  job.volumePrefix = Shown(finder, image.shown, ownName + ".$Z");
  // Two archives of one name on one image get folders apart: NAME@N, N the place of the first
  // volume in the catalogue (as the JSON counts it).
  int sharing = 0;
  for (const ImageVolumeSet& other : image.sets) {
    if (other.startsWithLater || other.volumes.empty()) continue;
    sharing += SafeFolderName(CleanTrdosName(image.catalogue[other.volumes.front()].name.data())) ==
               ownName;
  }
  job.archiveName = sharing > 1 ? ownName + "@" + std::to_string(first.fileIndex + 1) : ownName;
  job.readAs = image.readAs;
  for (const uint32_t index : set.volumes) {
    job.volumes.push_back(ImageVolume(image, VolumeInfo(image, index)));
    job.bytes += job.volumes.back().bytes;
  }
  return job;
}

ScanJob LostFirstVolumeJob(const Finder& finder, const ImageSummary& image,
                           const ImageVolumeSet& set) {
  ScanJob job;
  job.kind = JobKind::Failed;
  job.shown = image.shown;
  job.fatal = kCantOpenArchive;
  job.fatalText = FatalText(kCantOpenArchive, Shown(finder, image.shown, "********.$Z0").c_str()) +
                  " (a later volume whose set begins on no image before it)";
  for (const uint32_t index : set.volumes) {
    job.volumes.push_back(ImageVolume(image, VolumeInfo(image, index)));
  }
  return job;
}

// The images of one folder, in natural order: each set becomes a job, and a set whose last
// volume is full takes the later volumes that the next image begins with.
void AddImageJobs(Finder& finder, std::vector<ImageSummary>& images) {
  ScanJob pending;  // a set that runs on, waiting for the next image
  bool havePending = false;
  std::string pendingLast;  // the last image it was found on
  for (ImageSummary& image : images) {
    SummariseImage(finder, image);
    std::size_t firstOwn = 0;
    if (havePending) {
      const bool continues =
          image.readable && !image.sets.empty() && image.sets.front().startsWithLater;
      if (continues) {
        const ImageVolumeSet& rest = image.sets.front();
        for (const uint32_t index : rest.volumes) {
          if (pending.volumes.size() >= kMaxVolumes) break;
          pending.volumes.push_back(ImageVolume(image, VolumeInfo(image, index)));
          pending.bytes += pending.volumes.back().bytes;
        }
        firstOwn = 1;
        pendingLast = image.shown;
        if (rest.runsOn && image.sets.size() == 1 && pending.volumes.size() < kMaxVolumes) {
          continue;  // the whole image belongs to the set, which goes on
        }
      } else {
        pending.lookedAt = image.readable ? "not at the start of " + image.shown
                                          : image.shown + ", the next image, could not be read";
      }
      finder.result.jobs.push_back(std::move(pending));
      pending = ScanJob{};
      havePending = false;
    }
    if (!image.readable) continue;
    for (std::size_t i = firstOwn; i < image.sets.size(); ++i) {
      const ImageVolumeSet& set = image.sets[i];
      if (set.startsWithLater) {
        finder.result.jobs.push_back(LostFirstVolumeJob(finder, image, set));
        continue;
      }
      ScanJob job = ImageSetJob(finder, image, set);
      if (set.runsOn && i + 1 == image.sets.size()) {
        pending = std::move(job);
        havePending = true;
        pendingLast = image.shown;
      } else {
        finder.result.jobs.push_back(std::move(job));
      }
    }
  }
  if (havePending) {
    pending.lookedAt = "no image follows " + pendingLast + " in its folder";
    finder.result.jobs.push_back(std::move(pending));
  }
}

void AddContainerJobs(Finder& finder, const FolderFile& container, const std::string& shown,
                      const std::string& relative);

// A file whose name says no kind the scan reads, known by its content: a disk image (read as
// one, with a note), a single archive or first volume (read as a single archive), or else
// passed over with the reason.
void AddByContent(Finder& finder, const FolderFile& file, const std::string& shown,
                  const std::string& relativeFolder, std::vector<ImageSummary>& images) {
  const InputKind byName = KindOfName(file.name.c_str());
  std::vector<uint8_t> head;
  uint64_t size = 0;
  std::string error;
  if (!LoadSourceHead(finder.host, file.source, kSignatureHeadSize, head, size, error)) {
    Skipped(finder, shown, "unreadable: " + error);
    return;
  }
  const InputKind byContent = KindOfContent(head.data(), head.size(), size);
  if (IsDiskKind(byContent)) {
    ImageSummary image;
    image.file = file;
    image.shown = shown;
    image.relative = Join(relativeFolder, file.name);
    image.kind = byContent;
    image.readAs = RowOf(byContent).word;
    finder.result.notes.push_back(FindProblem{shown, ReadAsNote(byName, byContent), {}, {}});
    images.push_back(std::move(image));
    return;
  }
  // A Hobeta file whose header carries the first volume's marker: a single archive however it
  // is named (a later volume belongs to a set whose names it does not share).
  const bool firstVolume =
      byContent == InputKind::Hobeta &&
      std::equal(kFirstVolumeMarker, kFirstVolumeMarker + kFirstVolumeMarkerSize,
                 head.begin() + kFirstVolumeMarkerOffset) &&
      !std::all_of(head.begin(), head.begin() + kTrdosNameSize, [](uint8_t b) { return b == '*'; });
  if (!firstVolume) {
    Skipped(finder, shown, SkipReason(byName, byContent));
    return;
  }
  finder.result.notes.push_back(FindProblem{shown, ReadAsNote(byName, byContent), {}, {}});
  ScanJob job;
  job.kind = JobKind::InMemory;
  job.shown = shown;
  job.extractFolder = relativeFolder;
  const std::size_t dot = file.name.find_last_of('.');
  job.archiveName =
      SafeFolderName(dot == std::string::npos || dot == 0 ? file.name : file.name.substr(0, dot));
  job.volumePrefix = shown;
  job.readAs = RowOf(byContent).word;
  JobVolume volume;
  volume.source = file.source;
  volume.shownAt = shown;
  volume.bytes = size;
  job.volumes.push_back(volume);
  job.bytes = size;
  finder.result.jobs.push_back(std::move(job));
}

// The files of one folder: `shownFolder` is how reports show it, `relativeFolder` its path
// under -x DIR.
void AddFolderFiles(Finder& finder, std::vector<FolderFile>& files, const std::string& shownFolder,
                    const std::string& relativeFolder) {
  std::sort(files.begin(), files.end(),
            [](const FolderFile& a, const FolderFile& b) { return NaturalLess(a.name, b.name); });
  std::map<std::string, const FolderFile*> byName;
  for (const FolderFile& file : files) byName[file.name] = &file;
  // The names without regard to ASCII case: a later volume whose first volume differs from it
  // only in case is read with that set, as the reader finds it.
  const auto lower = [](std::string name) {
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  };
  std::set<std::string> lowerNames;
  for (const FolderFile& file : files) lowerNames.insert(lower(file.name));

  std::vector<ImageSummary> images;
  std::set<std::string> lostPrefixes;
  for (const FolderFile& file : files) {
    InputKind imageKind = InputKind::TrdImage;
    const NameKind kind = NameKindOf(file.name, imageKind);
    const std::string shown = Shown(finder, shownFolder, file.name);
    if (kind == NameKind::Other) {
      if (!FirstTime(finder, file)) continue;
      AddByContent(finder, file, shown, relativeFolder, images);
      continue;
    }
    if (kind == NameKind::Image) {
      if (!FirstTime(finder, file)) continue;
      ImageSummary image;
      image.file = file;
      image.shown = shown;
      image.relative = Join(relativeFolder, file.name);
      image.kind = imageKind;
      images.push_back(std::move(image));
      continue;
    }
    if (kind == NameKind::Container) {
      if (FirstTime(finder, file)) {
        AddContainerJobs(finder, file, shown, Join(relativeFolder, file.name));
      }
      continue;
    }
    // Hobeta archives. A later volume is read only as part of its set, from volume 0; one
    // whose volume 0 is not there is reported once, as morvex reports it.
    std::string prefix = file.name.substr(0, file.name.size() - (kind == NameKind::Single ? 0 : 1));
    if (kind == NameKind::LaterVolume) {
      if (byName.count(prefix + "0") != 0 || lowerNames.count(lower(prefix + "0")) != 0 ||
          !lostPrefixes.insert(lower(prefix)).second) {
        continue;
      }
    }
    if (!FirstTime(finder, file)) continue;
    ScanJob job;
    job.shown = shown;
    job.extractFolder = relativeFolder;
    job.multiVolume = kind != NameKind::Single;
    const std::string firstName = job.multiVolume ? prefix + "0" : file.name;
    // The file name of the first volume: ALPHA.$Z and ALPHA.$Z0 never share a folder.
    job.archiveName = SafeFolderName(firstName);
    if (!InContainer(file.source)) {
      job.kind = JobKind::OnDisk;
      job.diskName = Shown(finder, shownFolder, firstName);
      for (char digit = '0'; digit <= '9' && job.multiVolume; ++digit) {
        const auto found = byName.find(prefix + digit);
        if (found != byName.end()) job.bytes += found->second->size;
      }
      if (!job.multiVolume) job.bytes = file.size;
    } else {
      job.kind = JobKind::InMemory;
      job.volumePrefix = Shown(finder, shownFolder, job.multiVolume ? prefix : file.name);
      if (job.multiVolume) {
        for (char digit = '0'; digit <= '9'; ++digit) {
          const auto found = byName.find(prefix + digit);
          if (found == byName.end()) continue;
          JobVolume volume;
          volume.source = found->second->source;
          volume.shownAt = Shown(finder, shownFolder, prefix + digit);
          volume.fileIndex = static_cast<uint32_t>(digit - '0');
          volume.bytes = found->second->size;
          job.volumes.push_back(volume);
          job.bytes += volume.bytes;
        }
      } else {
        JobVolume volume;
        volume.source = file.source;
        volume.shownAt = shown;
        volume.bytes = file.size;
        job.volumes.push_back(volume);
        job.bytes = file.size;
      }
    }
    finder.result.jobs.push_back(std::move(job));
  }
  std::stable_sort(images.begin(), images.end(), [](const ImageSummary& a, const ImageSummary& b) {
    return NaturalLess(a.file.name, b.file.name);
  });
  AddImageJobs(finder, images);
  finder.result.filesFound += files.size();
  if (finder.options.publish) finder.options.publish(finder.result);
}

// What the finder reads of a member of a container, by its name.
MemberPlan PlanOf(const std::string& name, int depth) {
  InputKind imageKind = InputKind::TrdImage;
  MemberPlan plan;
  switch (NameKindOf(name, imageKind)) {
    case NameKind::Other:
      break;
    case NameKind::Single:
    case NameKind::FirstVolume:
    case NameKind::LaterVolume:
      plan = MemberPlan{MemberWant::Read, kMaxHobetaFileSize, "a Hobeta file"};
      break;
    case NameKind::Image:
      plan =
          MemberPlan{MemberWant::Read, LargestFileOfKind(imageKind), RowOf(imageKind).description};
      break;
    case NameKind::Container:
      plan = depth >= kMaxContainerDepth
                 ? MemberPlan{MemberWant::TooDeep, 0, ""}
                 : MemberPlan{MemberWant::Read, kMaxInnerContainerSize, "an inner container"};
      break;
  }
  return plan;
}

// The members of a container, read in one pass, then folder by folder in natural order as the
// files of a folder on disk are.
void AddContainerJobs(Finder& finder, const FolderFile& container, const std::string& shown,
                      const std::string& relative) {
  ContainerPlace place;
  place.path = InContainer(container.source) ? container.name : container.source.path;
  place.bytes = container.source.bytes;
  if (container.source.spilled != nullptr) {
    // An inner container that waited in the temporary file comes back into memory to be read.
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::string error;
    if (!LoadSpilled(finder.host, *container.source.spilled, *bytes, error)) {
      Problem(finder, shown, error);
      return;
    }
    place.bytes = std::move(bytes);
  }
  const int depth = container.source.depth + 1;
  ContainerWalk walk;
  std::string error;
  const bool read = WalkContainer(
      finder.host, place, finder.options.container,
      [depth](const std::string& name) { return PlanOf(name, depth); }, finder.store, walk, error);
  if (!read) Problem(finder, shown, "can't read it: " + error);
  finder.result.skipped += walk.skipped;
  finder.result.containerBytes += walk.bytesRead;
  for (const WalkProblem& problem : walk.problems) {
    finder.result.problems.push_back(FindProblem{
        Shown(finder, shown, problem.path), problem.message, SkipReasonName(problem.reason),
        problem.rawPath.empty() ? std::string() : Shown(finder, shown, problem.rawPath)});
  }
  std::map<std::string, std::vector<FolderFile>> folders;
  for (WalkedMember& member : walk.members) {
    FolderFile file;
    file.name = member.name;
    file.source.path = Shown(finder, Shown(finder, shown, member.folder), member.name);
    file.source.bytes = std::move(member.source.bytes);
    file.source.spilled = std::move(member.source.spilled);
    file.source.depth = depth;
    if (!member.rawPath.empty() || !container.source.rawPath.empty()) {
      const std::string inside =
          member.rawPath.empty() ? Join(member.folder, member.name) : member.rawPath;
      file.source.rawPath =
          Join(container.source.rawPath.empty() ? shown : container.source.rawPath, inside);
    }
    file.size = MemberSize(file.source);
    folders[member.folder].push_back(std::move(file));
  }
  std::vector<std::string> names;
  for (const auto& folder : folders) names.push_back(folder.first);
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const std::string& name : names) {
    AddFolderFiles(finder, folders[name], Shown(finder, shown, name), Join(relative, name));
  }
}

// True when the folder held is the one that was looked at: a folder swapped for another (or
// for a link) between the look and the open is not walked as if it were the first.
bool StillTheSame(Finder& finder, FolderHandle& folder, const PathInfo& lookedAt) {
  PathInfo now;
  return finder.host.LookInFolder(folder, ".", now) && now.device == lookedAt.device &&
         now.inode == lookedAt.inode;
}

void WalkFolder(Finder& finder, FolderHandle& folder, const std::string& path,
                const std::string& relative) {
  Host& host = finder.host;
  std::vector<std::string> names;
  int error = 0;
  if (!host.ListFolder(folder, names, error)) {
    Problem(finder, path, "can't read the folder: " + host.ErrorText(error));
    if (names.empty()) return;
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  std::vector<FolderFile> files;
  std::vector<std::pair<std::string, PathInfo>> folders;
  for (const std::string& name : names) {
    const std::string full = Shown(finder, path, name);
    PathInfo info;
    if (!host.LookInFolder(folder, name.c_str(), info)) {
      Problem(finder, full, "can't look at it: " + host.ErrorText(info.error));
      continue;
    }
    switch (info.kind) {
      case PathKind::Missing:
        Problem(finder, full, "a link to nothing: " + host.ErrorText(info.error));
        break;
      case PathKind::Special:
        // Never opened: a pipe or a device could stall the scan.
        Skipped(finder, full, "a device, pipe or socket, never opened");
        break;
      case PathKind::Directory:
        if (info.isLink && !finder.options.followLinks) {
          Skipped(finder, full, "a link to a folder (-L follows it)");
        } else if (finder.seenFolders.insert({info.device, info.inode}).second) {
          folders.emplace_back(name, info);
        }
        break;
      case PathKind::File: {
        FolderFile file;
        file.name = name;
        file.source.path = full;
        file.size = info.size;
        file.device = info.device;
        file.inode = info.inode;
        files.push_back(std::move(file));
        break;
      }
    }
  }
  AddFolderFiles(finder, files, path, relative);
  for (const auto& [name, info] : folders) {
    const std::string full = Shown(finder, path, name);
    FolderHandle below;
    if (!host.OpenFolderIn(folder, name.c_str(), finder.options.followLinks, below, error)) {
      Problem(finder, full, "can't read the folder: " + host.ErrorText(error));
      continue;
    }
    if (StillTheSame(finder, below, info)) {
      WalkFolder(finder, below, full, Join(relative, name));
    } else {
      Problem(finder, full, "the folder changed while it was scanned; skipped");
    }
    host.CloseFolder(below);
  }
}

}  // namespace

namespace {

// With two or more PATHs, where each one's archives go under -x DIR: the PATH as typed, made a
// relative path that stays inside DIR ("/srv/a" gives "srv/a", a ".." part "__"), so that two
// PATHs of the same layout never write into one folder.
std::string PathUnderDir(const std::string& path) {
  std::string under;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") part = "__";
    for (char& c : part) {
      if (c == ':') c = '_';
    }
    if (!part.empty() && part != ".") {
      if (!under.empty()) under += '/';
      under += part;
    }
    start = end + 1;
  }
  return under;
}

}  // namespace

void FindArchives(Host& host, const std::vector<std::string>& paths, const FindOptions& options,
                  FindResult& result) {
  const bool apart = paths.size() > 1;
  MemberStore store;
  store.host = &host;
  store.folder = host.TemporaryFolder();
  store.budget = options.membersInMemory;
  Finder finder{host, options, result, store, {}, {}};
  for (const std::string& given : paths) {
    std::string path = given;
    PathInfo info;
    bool looked = host.LookAtPath(path.c_str(), info);
    // An archive named as morvex takes it: a name that is no file or folder (GAMES for
    // GAMES.$Z or the set from GAMES.$Z0, or a name that differs only in case), or a later
    // volume, which is read with its set from the first.
    const bool absent = !looked && (info.error == ENOENT || info.error == ENOTDIR);
    const bool laterVolume = looked && info.kind == PathKind::File &&
                             ModeFromExtension(path) == ArchiveMode::MultiVolume;
    if (absent || laterVolume) {
      std::string diskName;
      bool multiVolume = false;
      std::string error;
      if (ResolveArchiveOnDisk(host, given, diskName, multiVolume, error)) {
        path = diskName;
        looked = host.LookAtPath(path.c_str(), info);
      } else if (absent) {
        ScanJob job;
        job.kind = JobKind::Failed;
        job.shown = given;
        job.fatal = kCantOpenArchive;
        job.fatalText = error;
        result.jobs.push_back(std::move(job));
        continue;
      }
    }
    if (!looked) {
      Problem(finder, path, "can't look at it: " + host.ErrorText(info.error));
      continue;
    }
    if (info.kind == PathKind::Missing) {
      Problem(finder, path, "a link to nothing: " + host.ErrorText(info.error));
    } else if (info.kind == PathKind::Special) {
      Skipped(finder, path, "a device, pipe or socket, never opened");
    } else if (info.kind == PathKind::Directory) {
      // A folder named on the command line is followed even through a link.
      if (!finder.seenFolders.insert({info.device, info.inode}).second) continue;
      FolderHandle folder;
      int error = 0;
      if (!host.OpenFolder(path.c_str(), folder, error)) {
        Problem(finder, path, "can't read the folder: " + host.ErrorText(error));
        continue;
      }
      if (StillTheSame(finder, folder, info)) {
        WalkFolder(finder, folder, path, apart ? PathUnderDir(path) : "");
      } else {
        Problem(finder, path, "the folder changed while it was scanned; skipped");
      }
      host.CloseFolder(folder);
    } else {
      const std::size_t slash = path.find_last_of('/');
      FolderFile file;
      file.name = slash == std::string::npos ? path : path.substr(slash + 1);
      file.source.path = path;
      file.size = info.size;
      file.device = info.device;
      file.inode = info.inode;
      std::vector<FolderFile> files{file};
      const std::string folderPart = slash == std::string::npos ? "" : path.substr(0, slash + 1);
      AddFolderFiles(finder, files, folderPart, apart ? PathUnderDir(folderPart) : "");
    }
  }
}

bool LoadSourceHead(Host& host, const FileSource& source, uint64_t count,
                    std::vector<uint8_t>& bytes, uint64_t& size, std::string& error) {
  if (InContainer(source)) {
    if (!LoadSource(host, source, LargestDiskImage(), bytes, error)) return false;
    size = bytes.size();
    return true;
  }
  bytes.clear();
  FileHandle file;
  if (!OpenExistingFile(host, source.path.c_str(), file)) {
    error = "can't open it";
    return false;
  }
  bool ok = GetFileSize(host, file, size);
  if (ok) {
    bytes.resize(static_cast<std::size_t>(std::min(count, size)));
    ok = ReadFile(host, file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
    if (!ok) error = "can't read it";
  } else {
    error = "can't tell its size";
  }
  CloseFile(host, file);
  return ok;
}

bool LoadTrdInUse(Host& host, const FileSource& source, std::vector<uint8_t>& bytes, uint64_t& size,
                  std::string& error) {
  if (InContainer(source))
    return LoadSourceHead(host, source, LargestDiskImage(), bytes, size, error);
  bytes.clear();
  FileHandle file;
  if (!OpenExistingFile(host, source.path.c_str(), file)) {
    error = "can't open it";
    return false;
  }
  bool ok = GetFileSize(host, file, size);
  if (!ok) error = "can't tell its size";
  if (ok) {
    // The catalogue first; then on to the end of the last file it names.
    bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(kTrdCatalogueAreaSize, size)));
    ok = ReadFile(host, file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
    const uint64_t inUse = std::min(TrdBytesInUse(bytes.data(), bytes.size()), size);
    if (ok && inUse > bytes.size()) {
      const std::size_t before = bytes.size();
      bytes.resize(static_cast<std::size_t>(inUse));
      ok = ReadFile(host, file, bytes.data() + before, bytes.size() - before) ==
           static_cast<long>(bytes.size() - before);
    }
    if (!ok) error = "can't read it";
  }
  CloseFile(host, file);
  return ok;
}

bool LoadSource(Host& host, const FileSource& source, uint64_t limit, std::vector<uint8_t>& bytes,
                std::string& error) {
  bytes.clear();
  if (InContainer(source)) {
    if (MemberSize(source) > limit) {
      error = kTooLargeError;
      return false;
    }
    if (source.spilled != nullptr) return LoadSpilled(host, *source.spilled, bytes, error);
    bytes = *source.bytes;
    return true;
  }
  uint64_t size = 0;
  switch (ReadWholeFile(host, source.path.c_str(), limit, bytes, size)) {
    case WholeFileResult::Read:
      return true;
    case WholeFileResult::CantOpen:
      error = "can't open it";
      break;
    case WholeFileResult::CantTellSize:
      error = "can't tell its size";
      break;
    case WholeFileResult::TooLarge:
      error = kTooLargeError;
      break;
    case WholeFileResult::CantRead:
      error = "can't read it";
      break;
  }
  return false;
}

}  // namespace morvex
