// extract_output.h: what -x writes for a checked archive, under DIR/<folder>/<archive>/: the
// Hobeta files morvex writes, each file's data alone (--raw), or one disk image per archive
// (--trd, --scl); a file already there with the same bytes left as it is, a differing one
// given a new name, replaced or kept as --overwrite or --no-clobber say; never through a link
// (every folder and file under DIR is reached from DIR held open, a part at a time), never past the
// --max-output budget. Deciding what to check is others' job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "scan/archive_check.h"
#include "scan/scan_command_line.h"
#include "scan/scan_job.h"

namespace morvex {

// What became of the files -x had to write.
struct ExtractCounts {
  uint64_t written = 0;       // under a name that was free
  uint64_t alreadyThere = 0;  // a file with exactly these bytes was there already
  uint64_t replaced = 0;      // --overwrite: a differing file replaced
  uint64_t kept = 0;          // --no-clobber: a differing file left as it was
};

struct ExtractState {
  std::string root;         // DIR
  FolderHandle rootFolder;  // DIR held open once made: every output is reached from it
  ExtractForm form = ExtractForm::Hobeta;
  ExistingFiles existing = ExistingFiles::NewName;
  ExtractCounts counts;
  uint64_t budget = 0;        // bytes that may still be written
  uint64_t written = 0;       // bytes written so far
  bool limitReached = false;  // the budget ran out: nothing more is written
  bool writeFailed = false;   // a file or folder could not be written: nothing more is written
  int notWritten = 0;         // archives or entries that were good but not written, for status 1
};

// Writes the good entries of `archive`, found as `job`, adding what it wrote to state.written.
// Reports every failure on standard error (through `report`, one line each, without the
// program's name) and counts each good archive or entry not written in state.notWritten. With
// `outputs`, sets it to one path per entry of the archive: the file it went into (or that held
// its bytes already), relative to DIR ("games/GAME.$Z/A.$C", or the image for --trd and --scl),
// "" for one not written.
void ExtractArchive(Host& host, ExtractState& state, const ScanJob& job,
                    const CheckedArchive& archive, std::string& report,
                    std::vector<std::string>* outputs = nullptr);

// Lets go of DIR once nothing more is written.
void CloseExtract(Host& host, ExtractState& state);

}  // namespace morvex
