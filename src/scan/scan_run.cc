// scan_run.cc: the run: finding first (so the progress bar knows the totals), then the workers
// over the archives, while this thread takes their results strictly in order, so that every
// byte written is the same for every number of workers.
#include "scan/scan_run.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/container_reader.h"
#include "platform/directory_walk.h"
#include "platform/platform.h"
#include "platform/process_info.h"
#include "scan/collection_finder.h"
#include "scan/extract_output.h"
#include "scan/progress_bar.h"
#include "scan/scan_command_line.h"
#include "scan/scan_report.h"
#include "scan/scan_worker.h"

namespace morvex {
namespace {

// About 100 MB of entry descriptions waiting to be reported.
constexpr std::size_t kMaxPendingEntries = 1000000;

// The jobs, and the results handed from the workers to the collecting thread. Workers run at
// most `window` archives ahead of it, so that memory stays that of a few archives.
struct WorkQueue {
  Host* host = nullptr;
  const std::vector<ScanJob>* jobs = nullptr;
  CheckOptions options;
  std::mutex mutex;
  std::condition_variable resultReady;
  std::condition_variable roomFreed;
  std::vector<std::unique_ptr<JobResult>> results;
  std::vector<std::pair<std::size_t, std::size_t>> units;  // ranges of jobs read together
  std::size_t next = 0;                                    // the next unit
  std::size_t collected = 0;
  std::size_t window = 1;
  // Entries in results not yet reported: the workers wait while there are too many (an archive
  // may hold tens of thousands), unless theirs is the very next archive to report.
  std::size_t pendingEntries = 0;
};

void Work(WorkQueue& queue) {
  CheckWorkspace workspace;
  // Without buffers every archive ends as morvex's run would: "insufficient memory".
  (void)OpenWorkspace(*queue.host, workspace);
  for (;;) {
    std::size_t begin = 0;
    std::size_t end = 0;
    {
      std::unique_lock<std::mutex> lock(queue.mutex);
      queue.roomFreed.wait(lock, [&] {
        if (queue.next >= queue.units.size()) return true;
        const std::size_t first = queue.units[queue.next].first;
        return first == queue.collected || (first < queue.collected + queue.window &&
                                            queue.pendingEntries < kMaxPendingEntries);
      });
      if (queue.next >= queue.units.size()) break;
      std::tie(begin, end) = queue.units[queue.next++];
    }
    ImageCache cache;
    for (std::size_t index = begin; index < end; ++index) {
      auto result = std::make_unique<JobResult>(
          RunJob(*queue.host, (*queue.jobs)[index], queue.options, workspace, cache));
      {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.pendingEntries += result->archive.entries.size();
        queue.results[index] = std::move(result);
      }
      queue.resultReady.notify_all();
    }
  }
  CloseWorkspace(workspace);
}

// Splits the jobs into units for the workers: the archives that begin on one image together,
// so that the image is read once; every other archive alone.
std::vector<std::pair<std::size_t, std::size_t>> WorkUnits(const std::vector<ScanJob>& jobs) {
  std::vector<std::pair<std::size_t, std::size_t>> units;
  for (std::size_t begin = 0; begin < jobs.size();) {
    std::size_t end = begin + 1;
    const FileSource* image = FirstImageOf(jobs[begin]);
    while (image != nullptr && end < jobs.size()) {
      const FileSource* next = FirstImageOf(jobs[end]);
      if (next == nullptr || next->path != image->path || next->bytes != image->bytes) {
        break;
      }
      ++end;
    }
    units.emplace_back(begin, end);
    begin = end;
  }
  return units;
}

std::unique_ptr<JobResult> Collect(WorkQueue& queue, std::size_t index) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.resultReady.wait(lock, [&] { return queue.results[index] != nullptr; });
  std::unique_ptr<JobResult> result = std::move(queue.results[index]);
  queue.collected = index + 1;
  queue.pendingEntries -= result->archive.entries.size();
  lock.unlock();
  queue.roomFreed.notify_all();
  return result;
}

// Where the console lines go: standard output, or standard error when the JSON takes it.
struct Console {
  Host* host = nullptr;
  bool toError = false;
  void Line(const std::string& text) {
    if (toError) {
      host->WriteErrors(text.data(), text.size());
    } else {
      host->WriteConsole(text.data(), text.size());
    }
  }
};

// The JSON document, written to a file of its own that replaces FILE only once it is whole.
struct JsonOutput {
  Host* host = nullptr;
  bool active = false;
  bool toStandardOutput = false;
  bool failed = false;
  std::string target;
  std::string temporary;
  FileHandle file;
  std::string pending;  // written in blocks
};

bool OpenJson(JsonOutput& json, const std::string& target) {
  Host& host = *json.host;
  json.active = true;
  if (target == "-") {
    json.toStandardOutput = true;
    return true;
  }
  json.target = target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    json.temporary = target + ".partial" + std::to_string(attempt);
    if (CreateTemporaryFile(host, json.temporary.c_str(), json.file)) return true;
    if (!NameIsTaken(host, json.temporary.c_str())) break;
  }
  json.failed = true;
  return false;
}

void FlushJson(JsonOutput& json) {
  if (!json.active || json.pending.empty()) return;
  if (json.toStandardOutput) {
    json.host->WriteConsole(json.pending.data(), json.pending.size());
  } else if (!json.failed &&
             !WriteFile(*json.host, json.file, json.pending.data(), json.pending.size())) {
    json.failed = true;
  }
  json.pending.clear();
}

void AddJson(JsonOutput& json, const std::string& text) {
  if (!json.active) return;
  json.pending += text;
  if (json.pending.size() >= (1U << 16)) FlushJson(json);
}

// Ends the document. Returns false when it could not be written whole (the partial file is
// then removed and FILE left as it was).
bool CloseJson(JsonOutput& json) {
  if (!json.active) return true;
  FlushJson(json);
  Host& host = *json.host;
  if (json.toStandardOutput) {
    FlushConsole(host);
    return !host.ConsoleFailed();
  }
  const bool closed = CloseFile(host, json.file);
  if (!json.failed && closed &&
      RenameFile(host, json.temporary.c_str(), json.target.c_str(), true)) {
    return true;
  }
  RemoveFile(host, json.temporary.c_str());
  return false;
}

bool Inside(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner == outer ||
         (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
          inner[outer.size()] == '/');
}

// The output folder may not lie in a scanned folder, nor hold one.
bool CheckOutputFolder(const ScanCommandLine& commandLine, std::string& error) {
  const std::string output = CanonicalPath(commandLine.extractTo);
  if (output.empty()) {
    error = "can't resolve the folder " + commandLine.extractTo;
    return false;
  }
  for (const std::string& path : commandLine.paths) {
    PathInfo info;
    if (!LookAtPath(path, info) || info.kind != PathKind::Directory) continue;
    const std::string scanned = CanonicalPath(path);
    if (Inside(output, scanned) || Inside(scanned, output)) {
      error = "-x " + commandLine.extractTo + " lies in the scanned folder " + path +
              " or holds it; choose a folder outside what is scanned";
      return false;
    }
  }
  return true;
}

// What a worker keeps of one archive's files for -x; an archive that unpacks to more is read
// again here and written file by file.
constexpr uint64_t kKeptFilesLimit = uint64_t{8} << 20;

// Extracts an archive whose files were too many to keep: reads it again on this thread and
// writes each file as it comes (for an image, gathers them: an image holds at most 255).
void ExtractReadingAgain(Host& host, const CheckOptions& options, const ScanJob& job,
                         ExtractState& extract, CheckWorkspace& workspace, std::string& report) {
  if (workspace.inputBuffer == nullptr && !OpenWorkspace(host, workspace)) {
    report += job.shown + ": insufficient memory to extract it\n";
    ++extract.notWritten;
    return;
  }
  const bool image = extract.form == ExtractForm::Trd || extract.form == ExtractForm::Scl;
  CheckedArchive gathered;
  CheckOptions again = options;
  again.keepLimit = UINT64_MAX;
  again.onFile = [&](CheckedEntry&& entry) {
    if (image) {
      // One past the most an image holds is enough to have it refused as too large.
      if (gathered.entries.size() <= 255) gathered.entries.push_back(std::move(entry));
      return;
    }
    CheckedArchive one;
    one.entries.push_back(std::move(entry));
    (void)ExtractArchive(host, extract, job, one, report);
  };
  ImageCache cache;
  const JobResult result = RunJob(host, job, again, workspace, cache);
  if (image) {
    gathered.ownName = result.archive.ownName;
    (void)ExtractArchive(host, extract, job, gathered, report);
  }
}

void DrawProgress(Host& host, ProgressBar& bar, uint64_t archives, uint64_t bytes, bool force) {
  const double now = MonotonicSeconds();
  if (!force && now - bar.lastDrawSeconds < 0.1) return;
  bar.lastDrawSeconds = now;
  PrintError(host, "\r%s\x1b[K",
             ProgressText(bar, archives, bytes, now - bar.startSeconds).c_str());
  bar.drawn = true;
}

void ClearProgress(Host& host, ProgressBar& bar) {
  if (!bar.drawn) return;
  PrintError(host, "\r\x1b[K");
  bar.drawn = false;
}

// --keep-damaged: the entries that unpacked but failed their check, in the same form as the
// good ones but never among them: under DIR/<folder>/<archive>/damaged/.
void ExtractDamaged(Host& host, ExtractState& extract, const ScanJob& job,
                    const CheckedArchive& archive, std::string& report) {
  CheckedArchive damaged;
  damaged.ownName = archive.ownName;
  for (const CheckedEntry& entry : archive.entries) {
    if (entry.damagedFile.empty()) continue;
    CheckedEntry copy = entry;
    copy.result = EntryResult::Good;  // for the writer: the file it is handed is written
    copy.hobetaFile = entry.damagedFile;
    damaged.entries.push_back(std::move(copy));
  }
  if (damaged.entries.empty()) return;
  ScanJob below = job;
  below.extractFolder =
      job.extractFolder.empty() ? job.archiveName : job.extractFolder + "/" + job.archiveName;
  below.archiveName = "damaged";
  (void)ExtractArchive(host, extract, below, damaged, report);
}

}  // namespace

int RunScan(Host& host, int argc, char** argv) {
  ScanCommandLine commandLine;
  std::string error;
  if (!ParseScanCommandLine(argc, argv, commandLine, error)) {
    PrintError(host, "%s: %s\nTry '%s --help' for more.\n", kScanProgram, error.c_str(),
               kScanProgram);
    return kScanUsageOrOutput;
  }
  if (commandLine.help) {
    Print(host, "%s", ScanHelpText());
    FlushConsole(host);
    return kScanClean;
  }
  if (commandLine.version) {
    Print(host, "%s\n", ScanVersionText());
    FlushConsole(host);
    return kScanClean;
  }
  if (!commandLine.nameCharset.empty() && !NameCharsetKnown(commandLine.nameCharset)) {
    PrintError(host, "%s: --name-charset %s: a charset this system does not convert\n",
               kScanProgram, commandLine.nameCharset.c_str());
    return kScanUsageOrOutput;
  }
  if (!commandLine.extractTo.empty() && !CheckOutputFolder(commandLine, error)) {
    PrintError(host, "%s: %s\n", kScanProgram, error.c_str());
    return kScanUsageOrOutput;
  }

  const double start = MonotonicSeconds();
  JsonOutput json;
  json.host = &host;
  if (!commandLine.json.empty() && !OpenJson(json, commandLine.json)) {
    PrintError(host, "%s: can't create %s\n", kScanProgram, commandLine.json.c_str());
    return kScanUsageOrOutput;
  }
  Console console;
  console.host = &host;
  console.toError = json.toStandardOutput;

  FindResult found;
  FindOptions findOptions;
  findOptions.followLinks = commandLine.followLinks;
  findOptions.container.nameCharset = commandLine.nameCharset;
  FindArchives(host, commandLine.paths, findOptions, found);
  for (const FindProblem& problem : found.problems) {
    PrintError(host, "%s: %s: %s\n", kScanProgram, problem.path.c_str(), problem.message.c_str());
  }

  WorkQueue queue;
  queue.host = &host;
  queue.jobs = &found.jobs;
  queue.options.keepFiles = !commandLine.extractTo.empty();
  queue.options.include = &commandLine.includes;
  queue.options.keepLimit = kKeptFilesLimit;
  queue.options.salvage = commandLine.salvage;
  queue.options.keepDamaged = commandLine.keepDamaged;
  queue.results.resize(found.jobs.size());
  queue.units = WorkUnits(found.jobs);
  const unsigned workers = commandLine.jobs != 0 ? commandLine.jobs : ProcessorCount();
  // How far the workers may run ahead of the reports: far, when a result is only its entries'
  // descriptions, so that a busy machine's scheduling of this thread never idles them; a few
  // archives each when results carry the files to extract.
  queue.window = queue.options.keepFiles ? std::size_t{workers} + 2 : std::size_t{workers} * 256;
  std::vector<std::thread> threads;
  const std::size_t threadCount = std::min<std::size_t>(workers, queue.units.size());
  threads.reserve(threadCount);
  for (std::size_t i = 0; i < threadCount; ++i) threads.emplace_back(Work, std::ref(queue));

  ProgressBar bar;
  const bool showProgress = StandardErrorIsTerminal() && !commandLine.quiet && !console.toError;
  bar.startSeconds = start;
  bar.columns = showProgress ? TerminalColumns() : 80;
  bar.totalArchives = found.jobs.size();
  for (const ScanJob& job : found.jobs) bar.totalBytes += job.bytes;

  CheckWorkspace mainWorkspace;  // for archives read again here, taken when first needed
  ExtractState extract;
  extract.root = commandLine.extractTo;
  extract.form = commandLine.form;
  extract.budget = commandLine.maxOutput;
  ScanTotals totals;
  totals.skipped = found.skipped;
  totals.problems = found.problems.size();
  AddJson(json, JsonStart());
  uint64_t bytesDone = 0;
  for (std::size_t index = 0; index < found.jobs.size(); ++index) {
    const std::unique_ptr<JobResult> result = Collect(queue, index);
    const ScanJob& job = found.jobs[index];
    CountArchive(*result, totals);
    if (showProgress) ClearProgress(host, bar);
    if (!commandLine.quiet || ArchiveHasErrors(result->archive)) {
      console.Line(ArchiveLine(job, *result, commandLine.verbose && !commandLine.quiet));
    }
    if (!commandLine.extractTo.empty()) {
      std::string report;
      if (result->archive.filesDropped) {
        ExtractReadingAgain(host, queue.options, job, extract, mainWorkspace, report);
      } else {
        (void)ExtractArchive(host, extract, job, result->archive, report);
      }
      if (commandLine.keepDamaged) ExtractDamaged(host, extract, job, result->archive, report);
      std::size_t begin = 0;
      while (begin < report.size()) {
        const std::size_t end = report.find('\n', begin);
        PrintError(host, "%s: %s\n", kScanProgram, report.substr(begin, end - begin).c_str());
        begin = end + 1;
      }
    }
    if (json.active) AddJson(json, JsonArchive(job, *result, index == 0));
    bytesDone += job.bytes;
    if (showProgress) DrawProgress(host, bar, index + 1, bytesDone, index + 1 == found.jobs.size());
  }
  for (std::thread& thread : threads) thread.join();
  CloseWorkspace(mainWorkspace);
  if (showProgress) ClearProgress(host, bar);

  totals.written = extract.written;
  totals.extractionStopped = extract.limitReached || extract.writeFailed;
  AddJson(json, JsonEnd(found, totals));
  const bool jsonWritten = CloseJson(json);
  const bool clean = totals.archivesWithErrors == 0 && totals.problems == 0 &&
                     !extract.limitReached && extract.notWritten == 0;
  if (!commandLine.quiet || !clean) console.Line(SummaryLine(totals));
  const bool consoleWritten = !host.ConsoleFailed();
  const double elapsed = MonotonicSeconds() - start;
  if (!commandLine.quiet) {
    PrintError(host, "%s: %.2f s, %.1f archives/s, %.2f MB/s\n", kScanProgram, elapsed,
               elapsed > 0 ? static_cast<double>(totals.archives) / elapsed : 0.0,
               elapsed > 0 ? static_cast<double>(bytesDone) / elapsed / 1e6 : 0.0);
  }
  if (!jsonWritten) {
    PrintError(host, "%s: can't write %s\n", kScanProgram, commandLine.json.c_str());
    return kScanUsageOrOutput;
  }
  if (extract.writeFailed) return kScanUsageOrOutput;
  if (!consoleWritten) {
    PrintError(host, "%s: standard output could not take the report\n", kScanProgram);
    return kScanUsageOrOutput;
  }
  return clean ? kScanClean : kScanFailures;
}

}  // namespace morvex
