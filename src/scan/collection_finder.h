// collection_finder.h: finding the archives under the paths: the walk over folders (links,
// loops, the same file twice, special files, unreadable parts), the containers and their
// members, the Hobeta names, and the images with their sets across neighbouring images. Reading
// the archives is the workers' job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "platform/container_reader.h"
#include "platform/host.h"
#include "scan/member_store.h"
#include "scan/scan_job.h"
#include "trdos/scl_container.h"

namespace morvex {

struct FindResult;

struct FindOptions {
  bool followLinks = false;                     // links to folders are followed (never into a loop)
  ContainerOptions container;                   // how containers' names are read
  uint64_t membersInMemory = kMembersInMemory;  // container members held in memory at most
  // Called after each folder's archives were added to the result, which the callee may take
  // (move its jobs out); may wait, so that the finder reads no faster than the jobs are read.
  std::function<void(FindResult&)> publish;
};

// A part of the tree that could not be read, in the order found.
struct FindProblem {
  std::string path;
  std::string message;
  std::string reason;   // for what a container held and was not taken: SkipReasonName's word
  std::string rawPath;  // the path with a member's stored bytes, when they were not UTF-8
};

// A file the scan passed over, and why ("not an image or archive", "a tape: ...").
struct SkippedFile {
  std::string path;
  std::string reason;
};

struct FindResult {
  std::vector<ScanJob> jobs;  // in the order reports list them
  std::vector<FindProblem> problems;
  // Files read as another kind than their names say: the line each gets on standard error
  // (its path, and the registry's "read as ..." note). No problem: the status stays.
  std::vector<FindProblem> notes;
  uint64_t skipped = 0;  // files that are neither archives nor images nor containers, and such
  std::vector<SkippedFile> skippedFiles;  // those of them on disk, named, in the order found
  uint64_t containerBytes = 0;            // the bytes of the containers read
  uint64_t filesFound = 0;                // files looked at, on disk and in containers
};

// Finds every archive under `paths`, in order: each path, and under a folder its entries in
// natural order of their names, the files of a folder before its subfolders.
void FindArchives(Host& host, const std::vector<std::string>& paths, const FindOptions& options,
                  FindResult& result);

// What LoadSource says of a file larger than its limit.
inline constexpr char kTooLargeError[] = "too large to be what its name says";

// Reads a whole file (`source`) of at most `limit` bytes into `bytes`. Returns true, or false
// with `error` saying why.
[[nodiscard]] bool LoadSource(Host& host, const FileSource& source, uint64_t limit,
                              std::vector<uint8_t>& bytes, std::string& error);

// Reads the first `count` bytes of a file on disk into `bytes` and tells its whole size in
// `size`; a member of a container is read whole. Returns true, or false with `error` set.
[[nodiscard]] bool LoadSourceHead(Host& host, const FileSource& source, uint64_t count,
                                  std::vector<uint8_t>& bytes, uint64_t& size, std::string& error);

// Reads the part of a .trd image on disk that its catalogue and live files take (the whole of
// it from a container), and its whole size. Returns true, or false with `error` set.
[[nodiscard]] bool LoadTrdInUse(Host& host, const FileSource& source, std::vector<uint8_t>& bytes,
                                uint64_t& size, std::string& error);

}  // namespace morvex
