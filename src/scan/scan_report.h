// scan_report.h: the texts of a scan: the line of each archive, the summary and the JSON
// document (its schema is described in docs/morvex-scan-json.md). Writing them out is the run's
// job.
#pragma once

#include <cstdint>
#include <string>

#include "scan/collection_finder.h"
#include "scan/scan_job.h"
#include "scan/scan_worker.h"

namespace morvex {

struct ScanTotals {
  uint64_t archives = 0;
  uint64_t archivesWithErrors = 0;  // ended early, or with an entry that did not check good
  uint64_t entries = 0;
  uint64_t good = 0;
  uint64_t failed = 0;
  uint64_t bytes = 0;  // unpacked bytes of the good entries
  uint64_t skipped = 0;
  uint64_t problems = 0;
  uint64_t written = 0;     // bytes written under -x
  bool extracting = false;  // -x was given: the summary says what became of the files
  uint64_t filesWritten = 0;
  uint64_t filesAlreadyThere = 0;  // the same bytes were there already
  uint64_t filesReplaced = 0;      // --overwrite
  uint64_t filesKept = 0;          // --no-clobber: a differing file left as it was
  bool extractionStopped = false;
};

// Adds one archive to the totals.
void CountArchive(const JobResult& result, ScanTotals& totals);

// True when the archive ended early, or an entry did not check good, or (salvage) a range was
// skipped.
[[nodiscard]] bool ArchiveHasErrors(const CheckedArchive& archive);

// "PATH: OWNNAME: 2 volumes, 5 entries, 4 good, 1 failed; unexpected archive end\n", then a
// line under it for each entry that failed, with the reason ("  failed GAME.$C: fails its CRC
// check\n"); with `everyEntry`, for the good ones too ("  good LOADER.$B: 1234 bytes\n").
[[nodiscard]] std::string ArchiveLine(const ScanJob& job, const JobResult& result,
                                      bool everyEntry = false);

// "5 archives (1 with errors), 20 entries: 19 good, 1 failed, 123456 bytes; 3 other files
// skipped\n"; under -x also "; files: 19 written, 0 already there, 0 replaced, 0 kept" before the
// line end.
[[nodiscard]] std::string SummaryLine(const ScanTotals& totals);

// A string as a JSON string literal: quotes, backslash and control characters escaped, bytes
// that are not UTF-8 as \u00XX (their Latin-1 reading).
[[nodiscard]] std::string JsonString(const std::string& text);

// The start of the document, up to the first archive.
[[nodiscard]] std::string JsonStart();
// One archive, as an element of "archives"; `first` for the first one (no comma before it).
// Under -x, `outputs` holds each entry's file relative to DIR ("" for none), which each entry
// names as "output"; without -x it is null and entries carry no "output".
[[nodiscard]] std::string JsonArchive(const ScanJob& job, const JobResult& result, bool first,
                                      const std::vector<std::string>* outputs = nullptr);
// The rest: the problems, the totals, the end.
[[nodiscard]] std::string JsonEnd(const FindResult& found, const ScanTotals& totals);

}  // namespace morvex
