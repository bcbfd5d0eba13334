// scan_worker.h: one found archive read whole: its volumes loaded (from disk, an image or a
// .zip file) and every entry checked. Finding, reporting and writing are others' jobs.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "scan/archive_check.h"
#include "scan/scan_job.h"

namespace morvex {

struct JobResult {
  CheckedArchive archive;
  // Where each volume that opened was found, in order; on an image with the file's place.
  struct Found {
    std::string at;
    bool onImage = false;
    uint32_t file = 0;  // 1 for the first file of the catalogue
  };
  std::vector<Found> volumes;
};

// Images already read, by file and container member, for the archives of one image in a row: the
// live catalogue files with their data.
struct ImageCache {
  std::map<std::pair<std::string, const void*>, std::vector<DiskFile>> images;
};

// Reads the archive of `job` on the worker's `workspace`, taking its images from `cache` or
// adding them there. Never fails
// as a whole: a volume that cannot be loaded ends the archive with an error of its own, as a
// volume that cannot be opened does.
[[nodiscard]] JobResult RunJob(Host& host, const ScanJob& job, const CheckOptions& options,
                               CheckWorkspace& workspace, ImageCache& cache);

// The first image of a job, or nothing for one that reads no image: jobs that share it are
// best read one after another with one cache.
[[nodiscard]] const FileSource* FirstImageOf(const ScanJob& job);

}  // namespace morvex
