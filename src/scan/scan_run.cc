// scan_run.cc: the run: finding first (so the progress bar knows the totals), then the workers
// over the archives, while this thread takes their results strictly in order, so that every
// byte written is the same for every number of workers.
#include "scan/scan_run.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/container_reader.h"
#include "platform/output_target.h"
#include "platform/platform.h"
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

// The jobs as the finder hands them on, and the results handed from the workers to the
// collecting thread. Workers run at most `window` archives ahead of it, so that memory stays
// that of a few archives.
struct WorkQueue {
  Host* host = nullptr;
  CheckOptions options;
  std::mutex mutex;
  std::condition_variable resultReady;  // also: jobs or problems found, the finding done
  std::condition_variable roomFreed;
  std::deque<ScanJob> jobs;  // a deque: the workers hold references while it grows
  std::deque<std::unique_ptr<JobResult>> results;
  std::vector<std::pair<std::size_t, std::size_t>> units;  // ranges of jobs read together
  std::size_t next = 0;                                    // the next unit
  std::size_t collected = 0;
  std::size_t window = 1;
  // Entries in results not yet reported: the workers wait while there are too many (an archive
  // may hold tens of thousands), unless theirs is the very next archive to report.
  std::size_t pendingEntries = 0;
  std::vector<FindProblem> news;  // problems found and not yet printed
  uint64_t filesFound = 0;
  uint64_t bytesFound = 0;  // the volume bytes of the jobs found
  bool findingDone = false;
};

void Work(WorkQueue& queue) {
  CheckWorkspace workspace;
  // Without buffers every archive ends as morvex's run would: "insufficient memory".
  (void)OpenWorkspace(*queue.host, workspace);
  for (;;) {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<const ScanJob*> unit;  // taken under the lock: the finder adds to the deque
    {
      std::unique_lock<std::mutex> lock(queue.mutex);
      queue.roomFreed.wait(lock, [&] {
        if (queue.next >= queue.units.size()) return queue.findingDone;
        const std::size_t first = queue.units[queue.next].first;
        return first == queue.collected || (first < queue.collected + queue.window &&
                                            queue.pendingEntries < kMaxPendingEntries);
      });
      if (queue.next >= queue.units.size()) break;
      std::tie(begin, end) = queue.units[queue.next++];
      for (std::size_t index = begin; index < end; ++index) unit.push_back(&queue.jobs[index]);
    }
    ImageCache cache;
    for (std::size_t index = begin; index < end; ++index) {
      auto result = std::make_unique<JobResult>(
          RunJob(*queue.host, *unit[index - begin], queue.options, workspace, cache));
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

// Takes the jobs and problems the finder has found so far into the queue, the jobs in units
// for the workers: the archives that begin on one image together, so that the image is read
// once; every other archive alone. (The finder hands on whole folders, so that no image's
// archives are split.) The members' bytes wait in memory up to the finder's budget, past it in
// its temporary file, so that jobs found far ahead of the reports cost no more memory.
void Publish(WorkQueue& queue, FindResult& found, std::size_t& problemsTaken,
             std::size_t& notesTaken) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  const std::size_t first = queue.jobs.size();
  for (ScanJob& job : found.jobs) {
    queue.bytesFound += job.bytes;
    queue.jobs.push_back(std::move(job));
    queue.results.emplace_back();
  }
  found.jobs.clear();
  for (std::size_t begin = first; begin < queue.jobs.size();) {
    std::size_t end = begin + 1;
    const FileSource* image = FirstImageOf(queue.jobs[begin]);
    while (image != nullptr && end < queue.jobs.size()) {
      const FileSource* next = FirstImageOf(queue.jobs[end]);
      if (next == nullptr || next->path != image->path ||
          MemberIdentity(*next) != MemberIdentity(*image)) {
        break;
      }
      ++end;
    }
    queue.units.emplace_back(begin, end);
    begin = end;
  }
  for (; problemsTaken < found.problems.size(); ++problemsTaken) {
    queue.news.push_back(found.problems[problemsTaken]);
  }
  // A file read as another kind than its name says: its line goes out with the problems.
  for (; notesTaken < found.notes.size(); ++notesTaken) {
    queue.news.push_back(found.notes[notesTaken]);
  }
  queue.filesFound = found.filesFound;
  lock.unlock();
  queue.roomFreed.notify_all();
  queue.resultReady.notify_all();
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
  bool intoSpecial = false;  // FILE is a device or pipe, written into as it is
  bool failed = false;
  std::string target;
  std::string temporary;
  FileHandle file;
  std::string pending;  // written in blocks
};

// Opens --json FILE: "-" is standard output; a device or a named pipe (or a link to one) is
// written into; an ordinary file or nothing gets the document whole, by a rename at the end;
// a link to anything else, or a folder, is never replaced. Returns false with `error` set.
bool OpenJson(JsonOutput& json, const std::string& target, std::string& error) {
  Host& host = *json.host;
  json.active = true;
  if (target == "-") {
    json.toStandardOutput = true;
    return true;
  }
  json.target = target;
  error = "can't create " + target;
  switch (LookAtOutput(host, target.c_str())) {
    case OutputTarget::WriteInto:
      json.intoSpecial = host.OpenSpecialForWriting(target.c_str(), json.file);
      if (!json.intoSpecial) {
        error = "can't write into " + target + ": only a character device or a named pipe is";
        json.failed = true;
      }
      return json.intoSpecial;
    case OutputTarget::Link:
      error = target + " is a symbolic link, which --json never replaces; name the file it " +
              "leads to";
      json.failed = true;
      return false;
    case OutputTarget::Folder:
    case OutputTarget::CantBeWritten:
      json.failed = true;
      return false;
    case OutputTarget::Create:
    case OutputTarget::Replace:
      break;
  }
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
  if (json.intoSpecial) return !json.failed && closed;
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
bool CheckOutputFolder(Host& host, const ScanCommandLine& commandLine, std::string& error) {
  const std::string output = host.CanonicalPath(commandLine.extractTo.c_str());
  if (output.empty()) {
    error = "can't resolve the folder " + commandLine.extractTo;
    return false;
  }
  for (const std::string& path : commandLine.paths) {
    PathInfo info;
    if (!host.LookAtPath(path.c_str(), info) || info.kind != PathKind::Directory) continue;
    const std::string scanned = host.CanonicalPath(path.c_str());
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
// writes each file as it comes (for an image, gathers them: an image holds at most 255). Sets
// `outputs` to where each good entry went, in their order ("" for one not written).
void ExtractReadingAgain(Host& host, const CheckOptions& options, const ScanJob& job,
                         ExtractState& extract, CheckWorkspace& workspace, std::string& report,
                         std::vector<std::string>& outputs) {
  outputs.clear();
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
    std::vector<std::string> written;
    ExtractArchive(host, extract, job, one, report, &written);
    outputs.push_back(written.front());
  };
  ImageCache cache;
  const JobResult result = RunJob(host, job, again, workspace, cache);
  if (image) {
    gathered.ownName = result.archive.ownName;
    ExtractArchive(host, extract, job, gathered, report, &outputs);
  }
}

// Each entry's output from those of its good entries in their order.
std::vector<std::string> OutputsOfGoodEntries(const CheckedArchive& archive,
                                              const std::vector<std::string>& good) {
  std::vector<std::string> outputs(archive.entries.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < archive.entries.size() && next < good.size(); ++i) {
    if (archive.entries[i].result == EntryFate::Good) outputs[i] = good[next++];
  }
  return outputs;
}

// Draws the bar, at most ten times a second unless `force`. Returns false when it was too soon.
bool DrawProgress(Host& host, ProgressBar& bar, uint64_t archives, uint64_t bytes, bool force) {
  const double now = host.MonotonicSeconds();
  if (!force && now - bar.lastDrawSeconds < 0.1) return false;
  bar.lastDrawSeconds = now;
  PrintError(host, "\r%s\x1b[K",
             ProgressText(bar, archives, bytes, now - bar.startSeconds).c_str());
  bar.drawn = true;
  return true;
}

void ClearProgress(Host& host, ProgressBar& bar) {
  if (!bar.drawn) return;
  PrintError(host, "\r\x1b[K");
  bar.drawn = false;
}

// --keep-damaged: the entries that unpacked but failed their check, in the same form as the
// good ones but never among them: under DIR/<folder>/<archive>/damaged/.
// Sets the outputs of the damaged entries to where they went.
void ExtractDamaged(Host& host, ExtractState& extract, const ScanJob& job,
                    const CheckedArchive& archive, std::string& report,
                    std::vector<std::string>& outputs) {
  CheckedArchive damaged;
  damaged.ownName = archive.ownName;
  std::vector<std::size_t> from;  // each damaged entry's place in the archive
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const CheckedEntry& entry = archive.entries[i];
    if (entry.damagedFile.empty()) continue;
    from.push_back(i);
    CheckedEntry copy = entry;
    copy.result = EntryFate::Good;  // for the writer: the file it is handed is written
    copy.hobetaFile = entry.damagedFile;
    damaged.entries.push_back(std::move(copy));
  }
  if (damaged.entries.empty()) return;
  ScanJob below = job;
  below.extractFolder =
      job.extractFolder.empty() ? job.archiveName : job.extractFolder + "/" + job.archiveName;
  below.archiveName = "damaged";
  std::vector<std::string> written;
  ExtractArchive(host, extract, below, damaged, report, &written);
  for (std::size_t i = 0; i < from.size() && from[i] < outputs.size(); ++i) {
    if (!written[i].empty()) outputs[from[i]] = written[i];
  }
}

}  // namespace

int RunScan(Host& host, int argc, char** argv) {
  ScanSetup setup;
  setup.progress = host.ErrorsGoToTerminal();
  setup.columns = setup.progress ? host.TerminalColumns() : 80;
  return RunScanWith(host, argc, argv, setup);
}

int RunScanWith(Host& host, int argc, char** argv, const ScanSetup& setup) {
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
  if (!commandLine.extractTo.empty() && !CheckOutputFolder(host, commandLine, error)) {
    PrintError(host, "%s: %s\n", kScanProgram, error.c_str());
    return kScanUsageOrOutput;
  }

  const double start = host.MonotonicSeconds();
  JsonOutput json;
  json.host = &host;
  if (!commandLine.json.empty() && !OpenJson(json, commandLine.json, error)) {
    PrintError(host, "%s: %s\n", kScanProgram, error.c_str());
    return kScanUsageOrOutput;
  }
  Console console;
  console.host = &host;
  console.toError = json.toStandardOutput;

  WorkQueue queue;
  queue.host = &host;
  queue.options.keepFiles = !commandLine.extractTo.empty();
  queue.options.digests = !commandLine.json.empty();
  queue.options.include = &commandLine.includes;
  queue.options.keepLimit = kKeptFilesLimit;
  queue.options.salvage = commandLine.salvage;
  queue.options.keepDamaged = commandLine.keepDamaged;
  const unsigned workers = commandLine.jobs != 0 ? commandLine.jobs : host.ProcessorCount();
  // How far the workers may run ahead of the reports: far, when a result is only its entries'
  // descriptions, so that a busy machine's scheduling of this thread never idles them; a few
  // archives each when results carry the files to extract.
  queue.window = queue.options.keepFiles ? std::size_t{workers} + 2 : std::size_t{workers} * 256;

  // The finder runs beside the workers, handing on each folder's archives as it has them.
  FindResult found;
  std::size_t problemsTaken = 0;
  std::size_t notesTaken = 0;
  FindOptions findOptions;
  findOptions.followLinks = commandLine.followLinks;
  findOptions.container.nameCharset = commandLine.nameCharset;
  findOptions.publish = [&](FindResult& soFar) {
    Publish(queue, soFar, problemsTaken, notesTaken);
  };
  std::thread finder([&] {
    if (setup.find) {
      setup.find(commandLine.paths, findOptions, found);
    } else {
      FindArchives(host, commandLine.paths, findOptions, found);
    }
    Publish(queue, found, problemsTaken, notesTaken);
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      queue.findingDone = true;
    }
    queue.roomFreed.notify_all();
    queue.resultReady.notify_all();
  });
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(Work, std::ref(queue));

  ProgressBar bar;
  const bool showProgress = setup.progress && !commandLine.quiet && !console.toError;
  bar.startSeconds = start;
  bar.columns = setup.columns;

  CheckWorkspace mainWorkspace;  // for archives read again here, taken when first needed
  ExtractState extract;
  extract.root = commandLine.extractTo;
  extract.form = commandLine.form;
  extract.budget = commandLine.maxOutput;
  extract.existing = commandLine.overwrite   ? ExistingFiles::Overwrite
                     : commandLine.noClobber ? ExistingFiles::NoClobber
                                             : ExistingFiles::NewName;
  ScanTotals totals;
  AddJson(json, JsonStart());
  uint64_t bytesDone = 0;
  for (std::size_t index = 0;; ++index) {
    // Waits for the next result, printing the problems found and drawing the bar meanwhile.
    std::unique_ptr<JobResult> result;
    std::unique_lock<std::mutex> lock(queue.mutex);
    bool drawLater = false;  // what the bar shows is behind: it was drawn too recently
    for (;;) {
      if (!queue.news.empty()) {
        std::vector<FindProblem> news = std::move(queue.news);
        queue.news.clear();
        lock.unlock();
        if (showProgress) ClearProgress(host, bar);
        for (const FindProblem& problem : news) {
          PrintError(host, "%s: %s: %s\n", kScanProgram, problem.path.c_str(),
                     problem.message.c_str());
        }
        lock.lock();
        continue;
      }
      if (showProgress) {
        bar.finding = !queue.findingDone;
        bar.totalArchives = queue.jobs.size();
        bar.totalBytes = queue.bytesFound;
        bar.filesFound = queue.filesFound;
        lock.unlock();
        drawLater = !DrawProgress(host, bar, index, bytesDone, false);
        lock.lock();
        if (!queue.news.empty()) continue;
      }
      if (index < queue.results.size() && queue.results[index] != nullptr) break;
      if (queue.findingDone && index >= queue.jobs.size()) break;
      if (drawLater) {
        queue.resultReady.wait_for(lock, std::chrono::milliseconds(100));
      } else {
        queue.resultReady.wait(lock);
      }
    }
    if (index >= queue.jobs.size()) break;
    result = std::move(queue.results[index]);
    queue.collected = index + 1;
    queue.pendingEntries -= result->archive.entries.size();
    ScanJob& job = queue.jobs[index];
    lock.unlock();
    queue.roomFreed.notify_all();
    CountArchive(*result, totals);
    if (showProgress) ClearProgress(host, bar);
    if (!commandLine.quiet || ArchiveHasErrors(result->archive)) {
      console.Line(ArchiveLine(job, *result, commandLine.verbose && !commandLine.quiet));
    }
    std::vector<std::string> outputs;  // under -x: each entry's file, relative to DIR
    if (!commandLine.extractTo.empty()) {
      std::string report;
      if (result->archive.filesDropped) {
        std::vector<std::string> good;
        ExtractReadingAgain(host, queue.options, job, extract, mainWorkspace, report, good);
        outputs = OutputsOfGoodEntries(result->archive, good);
      } else {
        ExtractArchive(host, extract, job, result->archive, report, &outputs);
      }
      if (commandLine.keepDamaged) {
        ExtractDamaged(host, extract, job, result->archive, report, outputs);
      }
      std::size_t begin = 0;
      while (begin < report.size()) {
        const std::size_t end = report.find('\n', begin);
        PrintError(host, "%s: %s\n", kScanProgram, report.substr(begin, end - begin).c_str());
        begin = end + 1;
      }
    }
    if (json.active) {
      AddJson(json, JsonArchive(job, *result, index == 0,
                                commandLine.extractTo.empty() ? nullptr : &outputs));
    }
    bytesDone += job.bytes;
    // What the job held of its containers is no longer needed: its share of the finder's
    // memory budget comes free.
    for (JobVolume& volume : job.volumes) {
      volume.source.bytes.reset();
      volume.source.spilled.reset();
    }
    if (showProgress) DrawProgress(host, bar, index + 1, bytesDone, false);
  }
  finder.join();
  for (std::thread& thread : threads) thread.join();
  CloseWorkspace(mainWorkspace);
  CloseExtract(host, extract);
  if (showProgress) ClearProgress(host, bar);

  totals.skipped = found.skipped;
  totals.problems = found.problems.size();
  totals.written = extract.written;
  totals.extracting = !commandLine.extractTo.empty();
  totals.filesWritten = extract.counts.written;
  totals.filesAlreadyThere = extract.counts.alreadyThere;
  totals.filesReplaced = extract.counts.replaced;
  totals.filesKept = extract.counts.kept;
  totals.extractionStopped = extract.limitReached || extract.writeFailed;
  AddJson(json, JsonEnd(found, totals));
  const bool jsonWritten = CloseJson(json);
  const bool clean = totals.archivesWithErrors == 0 && totals.problems == 0 &&
                     !extract.limitReached && extract.notWritten == 0;
  if (commandLine.listSkipped) {
    for (const SkippedFile& skipped : found.skippedFiles) {
      console.Line("skipped " + skipped.path + ": " + skipped.reason + "\n");
    }
  }
  if (!commandLine.quiet || !clean) console.Line(SummaryLine(totals));
  const bool consoleWritten = !host.ConsoleFailed();
  const double elapsed = host.MonotonicSeconds() - start;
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
