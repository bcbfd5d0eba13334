// scan_job.h: one archive found by the finder, as the workers read it: where it is, where its
// volumes come from, and where its files go under -x. Finding and reading are others' jobs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/fatal_error.h"
#include "trdos/image_volumes.h"

namespace morvex {

// The temporary file that holds the container members that memory did not (member_store.h).
struct SpillFile;

// A member's bytes in the temporary file.
struct SpilledBytes {
  std::shared_ptr<SpillFile> file;
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Where the bytes of a file come from: a file on disk, or a member of a container, read once
// when the container was walked and held in memory or in the temporary file.
struct FileSource {
  std::string path;  // the file itself on disk; for a member, where it was found, as shown
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // a member's bytes in memory
  std::shared_ptr<const SpilledBytes> spilled;        // or in the temporary file
  std::string rawPath;  // `path` with the stored bytes of names that were not UTF-8, if any
  int depth = 0;        // the containers around it: 0 on disk
};

[[nodiscard]] inline bool InContainer(const FileSource& source) {
  return source.bytes != nullptr || source.spilled != nullptr;
}

// What tells one member's bytes from another's, wherever they are kept; null on disk.
[[nodiscard]] inline const void* MemberIdentity(const FileSource& source) {
  return source.bytes != nullptr ? static_cast<const void*>(source.bytes.get())
                                 : static_cast<const void*>(source.spilled.get());
}

// The size of a member's bytes, wherever they are kept.
[[nodiscard]] inline uint64_t MemberSize(const FileSource& source) {
  return source.bytes != nullptr     ? source.bytes->size()
         : source.spilled != nullptr ? source.spilled->size
                                     : 0;
}

// One volume of a set read from memory.
struct JobVolume {
  FileSource source;    // the Hobeta file, or the image that carries the volume
  std::string shownAt;  // where it was found, as reports show it
  bool onImage = false;
  InputKind imageKind = InputKind::TrdImage;
  uint32_t fileIndex = 0;  // on an image: the file's place among its catalogue's files
  uint64_t bytes = 0;      // the volume's size as a Hobeta file
};

enum class JobKind : uint8_t {
  OnDisk,    // Hobeta files read from disk by name, as morvex reads them
  InMemory,  // volumes loaded into memory: from images, or from containers
  Failed,    // known to fail before reading: a set whose first volume is not there
};

struct ScanJob {
  JobKind kind = JobKind::OnDisk;
  std::string shown;          // where the archive is, as reports show it
  std::string extractFolder;  // under -x DIR: the folder that its folder goes in ("" or "a/b")
  std::string archiveName;    // under -x: its folder's name (or its image's, with --trd/--scl)
  // OnDisk: the file to open (NAME.$Z, or volume 0 NAME.$Z0) and whether it is a set.
  std::string diskName;
  bool multiVolume = false;
  // InMemory: the volumes, named volumePrefix and the volume digit for the reader.
  std::vector<JobVolume> volumes;
  std::string volumePrefix;
  // A set on images whose last volume is full: where the rest was looked for.
  std::string lookedAt;
  // Failed: morvex's error for it.
  FatalError fatal = kNoFatalError;
  std::string fatalText;
  uint64_t bytes = 0;  // the volumes' sizes, for the progress bar and the rates
  // The kind its file was read as (the registry's word) when its content said another kind than
  // its name; empty when they agree.
  std::string readAs;
};

}  // namespace morvex
