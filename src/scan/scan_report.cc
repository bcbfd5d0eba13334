// scan_report.cc: archive lines, the summary and the JSON document.
#include "scan/scan_report.h"

#include <cstdio>

#include "platform/name_charset.h"
#include "scan/shown_path.h"

namespace morvex {
namespace {

std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const char* MethodName(uint8_t method) {
  if (method == 0) return "stored";
  if (method == 3) return "implode";
  return "unknown";
}

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

// Bytes as a string of two lower-case hex digits each, for names kept as they were stored.
std::string JsonHexString(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out + "\"";
}

// Text that needs no escaping, as a JSON string.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// A name as the JSON gives it: the trailing blanks cut, but never its first character.
std::string NameText(std::string name) {
  while (name.size() > 1 && name.back() == ' ') name.pop_back();
  return name;
}

uint64_t GoodCount(const CheckedArchive& archive) {
  uint64_t good = 0;
  for (const CheckedEntry& entry : archive.entries) good += entry.result == EntryFate::Good;
  return good;
}

// Why an entry failed, as its line under the archive's says it.
std::string FailureReason(const CheckedEntry& entry) {
  switch (entry.result) {
    case EntryFate::CrcFailed:
      return "fails its CRC check";
    case EntryFate::Corrupted:
      return "its data do not unpack (corrupted)";
    case EntryFate::NoMemory:
      return "no memory to unpack it";
    case EntryFate::UnknownMethod:
      return "unknown method " + std::to_string(entry.method) + ", skipped";
    case EntryFate::DataMissing:
      return "its data are missing";
    case EntryFate::StreamEnds:
      return "its data run past the end of the archive";
    case EntryFate::Good:
      break;
  }
  return "good";
}

}  // namespace

bool ArchiveHasErrors(const CheckedArchive& archive) {
  return archive.fatal != kNoFatalError || GoodCount(archive) != archive.entries.size() ||
         !archive.skipped.empty() || archive.damagedOnImage;
}

void CountArchive(const JobResult& result, ScanTotals& totals) {
  const CheckedArchive& archive = result.archive;
  ++totals.archives;
  const uint64_t good = GoodCount(archive);
  totals.entries += archive.entries.size();
  totals.good += good;
  totals.failed += archive.entries.size() - good;
  for (const CheckedEntry& entry : archive.entries) {
    if (entry.result == EntryFate::Good) totals.bytes += entry.unpackedSize;
  }
  if (ArchiveHasErrors(archive)) ++totals.archivesWithErrors;
}

// --salvage: the line of the archive, then a line for each volume that was not read as morvex
// reads it, each lost entry and each skipped range, indented.
std::string SalvageLines(const ScanJob& job, const CheckedArchive& archive) {
  uint64_t good = GoodCount(archive);
  uint64_t skippedBytes = 0;
  for (const SkippedRange& range : archive.skipped) skippedBytes += range.length;
  std::string text =
      job.shown + ": " + (archive.ownName.empty() ? std::string("?") : Trimmed(archive.ownName)) +
      ": salvaged " + Plural(archive.volumesOpened, "volume", "volumes") + ", " +
      std::to_string(good) + " recovered, " + std::to_string(archive.entries.size() - good) +
      " lost, " + Plural(archive.skipped.size(), "range", "ranges") + " skipped (" +
      Plural(skippedBytes, "byte", "bytes") + ")";
  if (archive.fatal != kNoFatalError) text += "; " + archive.fatalText;
  text += "\n";
  for (const std::string& note : archive.volumeNotes) text += "  volume " + note + "\n";
  // Entries and ranges in stream order, as the reader found them.
  std::size_t range = 0;
  const auto before = [](const SkippedRange& skipped, const CheckedEntry& entry) {
    return skipped.number < entry.volume ||
           (skipped.number == entry.volume && skipped.offset < entry.offset);
  };
  const auto rangeLine = [&](const SkippedRange& skipped) {
    return "  skipped " + skipped.volume + ", offset " + std::to_string(skipped.offset) + ", " +
           Plural(skipped.length, "byte", "bytes") + ": " + skipped.why + "\n";
  };
  for (const CheckedEntry& entry : archive.entries) {
    while (range < archive.skipped.size() && before(archive.skipped[range], entry)) {
      text += rangeLine(archive.skipped[range++]);
    }
    if (entry.result == EntryFate::Good) continue;
    const std::string at =
        entry.volume < archive.volumeNames.size() ? archive.volumeNames[entry.volume] : "";
    text += "  lost " + EntryFileName(entry.displayName) + " at " + at + ", offset " +
            std::to_string(entry.offset) + ": " + EntryFateWord(entry.result) + "\n";
  }
  while (range < archive.skipped.size()) text += rangeLine(archive.skipped[range++]);
  return text;
}

std::string ArchiveLine(const ScanJob& job, const JobResult& result, bool everyEntry) {
  const CheckedArchive& archive = result.archive;
  if (archive.salvaged) return SalvageLines(job, archive);
  std::string line = job.shown + ": ";
  if (archive.volumesOpened == 0 && archive.entries.empty()) {
    return line + archive.fatalText + "\n";
  }
  const uint64_t good = GoodCount(archive);
  line += Trimmed(archive.ownName) + ": " + Plural(archive.volumesOpened, "volume", "volumes") +
          ", " + Plural(archive.entries.size(), "entry", "entries") + ", " + std::to_string(good) +
          " good, " + std::to_string(archive.entries.size() - good) + " failed";
  if (archive.fatal != kNoFatalError) line += "; " + archive.fatalText;
  line += "\n";
  for (const CheckedEntry& entry : archive.entries) {
    if (entry.result != EntryFate::Good) {
      line += "  failed " + EntryFileName(entry.displayName) + ": " + FailureReason(entry) + "\n";
    } else if (everyEntry) {
      line += "  good " + EntryFileName(entry.displayName) + ": " +
              Plural(entry.unpackedSize, "byte", "bytes") + "\n";
    }
  }
  return line;
}

std::string SummaryLine(const ScanTotals& totals) {
  std::string line = Plural(totals.archives, "archive", "archives");
  if (totals.archivesWithErrors > 0) {
    line += " (" + std::to_string(totals.archivesWithErrors) + " with errors)";
  }
  line += ", " + Plural(totals.entries, "entry", "entries") + ": " + std::to_string(totals.good) +
          " good, " + std::to_string(totals.failed) + " failed, " +
          Plural(totals.bytes, "byte", "bytes");
  if (totals.problems > 0) {
    line += "; " + std::to_string(totals.problems) + " " +
            (totals.problems == 1 ? "path" : "paths") + " not read";
  }
  line += "; " + std::to_string(totals.skipped) + " other " +
          (totals.skipped == 1 ? "file" : "files") + " skipped";
  if (totals.extracting) {
    line += "; files: " + std::to_string(totals.filesWritten) + " written, " +
            std::to_string(totals.filesAlreadyThere) + " already there, " +
            std::to_string(totals.filesReplaced) + " replaced, " +
            std::to_string(totals.filesKept) + " kept";
  }
  return line + "\n";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
        ++i;
        continue;
      }
      out.append(text, i, length);
      i += length;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

std::string JsonStart() {
  return "{\n  \"format\": \"morvex-scan\",\n  \"schema\": 2,\n  \"archives\": [";
}

std::string JsonArchive(const ScanJob& job, const JobResult& result, bool first,
                        const std::vector<std::string>* outputs) {
  const CheckedArchive& archive = result.archive;
  std::string out = first ? "\n" : ",\n";
  out += "    {\n      \"path\": " + JsonString(JsonPath(job.shown)) + ",\n";
  // Where a container stored names that were not UTF-8: the path with those bytes.
  if (!job.volumes.empty() && !job.volumes.front().source.rawPath.empty() &&
      job.volumes.front().source.path == job.shown) {
    out += "      \"path_bytes\": " + JsonHexString(job.volumes.front().source.rawPath) + ",\n";
  }
  const bool named = archive.volumesOpened != 0;
  out +=
      "      \"own_name\": " + (named ? JsonString(NameText(archive.ownName)) : "null") +
      ",\n      \"own_name_bytes\": " +
      (named ? JsonHexString(std::string(archive.ownNameBytes.begin(), archive.ownNameBytes.end()))
             : std::string("null")) +
      ",\n";
  if (!job.readAs.empty()) out += "      \"read_as\": " + JsonString(job.readAs) + ",\n";
  out += "      \"volumes\": [";
  for (std::size_t i = 0; i < result.volumes.size(); ++i) {
    const JobResult::Found& found = result.volumes[i];
    out += i == 0 ? "" : ", ";
    out += "{\"found_in\": " + JsonString(JsonPath(found.at));
    if (found.onImage) out += ", \"file\": " + std::to_string(found.file);
    out += "}";
  }
  out += "],\n      \"entries\": [";
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const CheckedEntry& entry = archive.entries[i];
    out += i == 0 ? "\n" : ",\n";
    const bool good = entry.result == EntryFate::Good;
    out += "        {\"name\": " + JsonString(NameText(std::string(entry.displayName, 8))) +
           ", \"name_bytes\": " +
           JsonHexString(std::string(entry.catalogue.name.begin(), entry.catalogue.name.end())) +
           ", \"type\": " + JsonString(std::string(1, entry.displayName[9])) +
           ", \"start\": " + std::to_string(entry.catalogue.start) +
           ", \"length\": " + std::to_string(entry.catalogue.length) +
           ", \"sectors\": " + std::to_string(entry.catalogue.sectors) + ", \"method\": \"" +
           MethodName(entry.method) + "\", \"method_number\": " + std::to_string(entry.method) +
           ", \"text\": " + ((entry.flags & 1) != 0 ? "true" : "false") +
           ", \"packed_size\": " + std::to_string(entry.packedSize) +
           ", \"unpacked_size\": " + std::to_string(entry.unpackedSize) + ", \"crc\": \"" +
           Hex8(entry.crc) +
           "\", \"crc32\": " + (good ? Quoted(Hex8(~entry.crc)) : std::string("null")) +
           ", \"sha1\": " +
           (good && entry.hasSha1 ? JsonHexString(std::string(entry.sha1.begin(), entry.sha1.end()))
                                  : std::string("null")) +
           ", \"result\": \"" + EntryFateWord(entry.result) + "\"" +
           (archive.salvaged ? ", \"volume\": " + std::to_string(entry.volume) +
                                   ", \"offset\": " + std::to_string(entry.offset)
                             : std::string());
    if (outputs != nullptr) {
      const bool written = i < outputs->size() && !(*outputs)[i].empty();
      out += ", \"output\": " + (written ? JsonString((*outputs)[i]) : std::string("null"));
    }
    out += "}";
  }
  out += archive.entries.empty() ? "],\n" : "\n      ],\n";
  if (archive.salvaged) {
    out += "      \"salvage\": {\"volumes\": [";
    for (std::size_t i = 0; i < archive.volumeNotes.size(); ++i) {
      out += (i == 0 ? "" : ", ") + JsonString(JsonPath(archive.volumeNotes[i]));
    }
    out += "], \"skipped\": [";
    for (std::size_t i = 0; i < archive.skipped.size(); ++i) {
      const SkippedRange& range = archive.skipped[i];
      out += i == 0 ? "\n" : ",\n";
      out += "        {\"volume\": " + std::to_string(range.number) +
             ", \"found_in\": " + JsonString(JsonPath(range.volume)) +
             ", \"offset\": " + std::to_string(range.offset) +
             ", \"length\": " + std::to_string(range.length) + ", \"why\": \"" + range.why + "\"}";
    }
    out += archive.skipped.empty() ? "]},\n" : "\n      ]},\n";
  }
  const uint64_t good = GoodCount(archive);
  out += "      \"good\": " + std::to_string(good) +
         ",\n      \"failed\": " + std::to_string(archive.entries.size() - good) +
         ",\n      \"error\": ";
  if (archive.fatal == kNoFatalError) {
    out += "null";
  } else {
    out += "{\"number\": " + std::to_string(static_cast<int>(archive.fatal)) +
           ", \"message\": " + JsonString(archive.fatalText) + "}";
  }
  return out + "\n    }";
}

std::string JsonEnd(const FindResult& found, const ScanTotals& totals) {
  std::string out = totals.archives == 0 ? "],\n" : "\n  ],\n";
  out += "  \"problems\": [";
  for (std::size_t i = 0; i < found.problems.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    const FindProblem& problem = found.problems[i];
    out += "    {\"path\": " + JsonString(JsonPath(problem.path));
    if (!problem.rawPath.empty()) out += ", \"path_bytes\": " + JsonHexString(problem.rawPath);
    out += ", \"message\": " + JsonString(problem.message);
    if (!problem.reason.empty()) out += ", \"reason\": " + JsonString(problem.reason);
    out += "}";
  }
  out += found.problems.empty() ? "],\n" : "\n  ],\n";
  out += "  \"skipped_files\": [";
  for (std::size_t i = 0; i < found.skippedFiles.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"path\": " + JsonString(JsonPath(found.skippedFiles[i].path)) +
           ", \"reason\": " + JsonString(found.skippedFiles[i].reason) + "}";
  }
  out += found.skippedFiles.empty() ? "],\n" : "\n  ],\n";
  out += "  \"summary\": {\"archives\": " + std::to_string(totals.archives) +
         ", \"archives_with_errors\": " + std::to_string(totals.archivesWithErrors) +
         ", \"entries\": " + std::to_string(totals.entries) +
         ", \"good\": " + std::to_string(totals.good) +
         ", \"failed\": " + std::to_string(totals.failed) +
         ", \"bytes\": " + std::to_string(totals.bytes) +
         ", \"skipped\": " + std::to_string(totals.skipped) +
         ", \"problems\": " + std::to_string(totals.problems) +
         ", \"extracted_bytes\": " + std::to_string(totals.written) +
         ", \"files_written\": " + std::to_string(totals.filesWritten) +
         ", \"files_already_there\": " + std::to_string(totals.filesAlreadyThere) +
         ", \"files_replaced\": " + std::to_string(totals.filesReplaced) +
         ", \"files_kept\": " + std::to_string(totals.filesKept) +
         ", \"extraction_stopped\": " + (totals.extractionStopped ? "true" : "false") + "}\n}\n";
  return out;
}

}  // namespace morvex
