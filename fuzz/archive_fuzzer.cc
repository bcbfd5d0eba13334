// archive_fuzzer.cc: whole runs of morvex over an archive served from memory (see
// archive_input.h for how the input becomes volumes and a fault), in list, test and extract
// mode. Beyond "no crash" it holds every run to what the tool promises: the exit status is 0 or
// a FatalError number, no heap block outlives the run, the volumes are never touched, listing and
// testing write nothing, and every file left behind has an output name (no directory part) and
// is a whole Hobeta file that the console reported as written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "archive_input.h"
#include "explode/crc32.h"
#include "frontend/run.h"
#include "fuzz_check.h"
#include "platform/memory_host.h"
#include "platform/platform.h"

namespace morvex::fuzz {
namespace {

constexpr char kForbiddenNameChars[] = "\\/:*?\"<>| .,+=[];";

bool IsNameChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte <= 0x7F && std::strchr(kForbiddenNameChars, c) == nullptr;
}

// NAME.$T with an optional suffix 0-9 or a-z: 1 to 8 name characters, no directory part.
bool IsOutputName(const std::string& name) {
  const std::size_t point = name.find('.');
  if (point == std::string::npos || point < 1 || point > 8) return false;
  for (std::size_t i = 0; i < point; ++i) {
    if (!IsNameChar(name[i])) return false;
  }
  const std::size_t rest = name.size() - point;  // ".$T" or ".$Ts"
  if (rest != 3 && rest != 4) return false;
  if (name[point + 1] != '$' || !IsNameChar(name[point + 2])) return false;
  if (rest == 4) {
    const char suffix = name[point + 3];
    if (!((suffix >= '0' && suffix <= '9') || (suffix >= 'a' && suffix <= 'z'))) return false;
  }
  return true;
}

// The entry lines of a run's console: each one's start ("Testing: ", "Extracting: ", " Exploding: "
// or the unknown-method warning), and for the first three what follows the 10-character name.
// Names are printable but may hold any text, so lines are taken apart by position, not searched.
struct EntryLine {
  std::string start;
  std::string rest;
};

std::vector<std::string> Lines(const std::string& console) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end = console.find('\n'); end != std::string::npos;
       end = console.find('\n', from)) {
    lines.push_back(console.substr(from, end - from));
    from = end + 1;
  }
  lines.push_back(console.substr(from));
  return lines;
}

constexpr std::size_t kDisplayNameLength = 10;
constexpr const char* kWarning = "Warning: unknown compression method for ";

std::vector<EntryLine> EntryLines(const std::vector<std::string>& lines) {
  std::vector<EntryLine> entries;
  // The banner takes lines 0 and 1, the archive line 3; entry lines follow it.
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (const char* start : {"Testing: ", "Extracting: ", " Exploding: "}) {
      const std::size_t length = std::strlen(start);
      if (line.compare(0, length, start) == 0) {
        MORVEX_FUZZ_CHECK(line.size() >= length + kDisplayNameLength, "a whole name is printed");
        entries.push_back({start, line.substr(length + kDisplayNameLength)});
      }
    }
    if (line.compare(0, std::strlen(kWarning), kWarning) == 0) entries.push_back({kWarning, ""});
  }
  return entries;
}

struct RunOutcome {
  int status = 0;
  std::string console;
  std::vector<MemoryFile> files;
};

RunOutcome RunOnce(const ArchiveInput& input, const char* option, bool withFault) {
  RunOutcome outcome;
  outcome.files = input.volumes;
  MemoryHost host;
  host.memoryFiles = &outcome.files;
  host.console = &outcome.console;
  if (withFault) {
    if (input.fault == Fault::Heap) host.allocationsUntilRefusal = input.budget;
    if (input.fault == Fault::Write) host.writeBytesUntilFailure = input.budget;
    if (input.fault == Fault::Read) host.readBytesUntilFailure = input.budget;
  }
  std::string program = "morvex";
  std::string optionText = option;
  std::string name = input.typedName;
  std::vector<char*> argv;
  argv.push_back(program.data());
  if (!optionText.empty()) argv.push_back(optionText.data());
  argv.push_back(name.data());
  argv.push_back(nullptr);
  outcome.status = RunMorvex(host, static_cast<int>(argv.size() - 1), argv.data());

  MORVEX_FUZZ_CHECK(outcome.status >= 0 && outcome.status <= 8, "exit status is 0 to 8");
  MORVEX_FUZZ_CHECK(host.liveBlocks == 0, "every heap block is given back");
  MORVEX_FUZZ_CHECK(host.openFiles == 0, "every file opened is closed");
  for (std::size_t i = 0; i < input.volumes.size(); ++i) {
    MORVEX_FUZZ_CHECK(outcome.files[i].name == input.volumes[i].name &&
                          outcome.files[i].bytes == input.volumes[i].bytes,
                      "the volumes are left as they were");
  }
  return outcome;
}

// The files an extraction left behind (a removed one leaves a slot whose name no caller can
// pass: empty, or a lone NUL).
std::vector<const MemoryFile*> WrittenFiles(const RunOutcome& outcome, std::size_t volumeCount) {
  std::vector<const MemoryFile*> written;
  for (std::size_t i = volumeCount; i < outcome.files.size(); ++i) {
    const std::string& name = outcome.files[i].name;
    if (!name.empty() && name[0] != '\0') written.push_back(&outcome.files[i]);
  }
  return written;
}

void CheckExtraction(const RunOutcome& outcome, std::size_t volumeCount) {
  const std::vector<const MemoryFile*> written = WrittenFiles(outcome, volumeCount);
  for (const MemoryFile* file : written) {
    MORVEX_FUZZ_CHECK(IsOutputName(file->name), "an output name is NAME.$T with a suffix");
    MORVEX_FUZZ_CHECK(file->bytes.size() >= kHobetaHeaderSize, "a file has its header");
    const uint8_t* header = file->bytes.data();
    MORVEX_FUZZ_CHECK(file->bytes.size() == kHobetaHeaderSize + kSectorSize * header[14],
                      "a file is 17 + 256 x sectors bytes");
    MORVEX_FUZZ_CHECK(header[13] == 0, "a file's zero byte is 0");
    MORVEX_FUZZ_CHECK(ReadLittle16(header + 15) == HobetaChecksum(header),
                      "a file's header checksum holds");
  }

  // Every "  ->  NAME" names a file that is there, but one that ends the run with error 8,
  // whose file is not. Nothing else is written.
  const std::vector<std::string> lines = Lines(outcome.console);
  const std::vector<EntryLine> entries = EntryLines(lines);
  const std::string arrow = "  ->  ";
  std::size_t reported = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].rest.compare(0, arrow.size(), arrow) != 0) continue;
    const std::string name = entries[i].rest.substr(arrow.size());
    bool present = false;
    for (const MemoryFile* file : written) present = present || file->name == name;
    const std::string failure = "Error: can't create " + name + " (disk is fool?)";
    if (outcome.status == 8 && i + 1 == entries.size()) {
      MORVEX_FUZZ_CHECK(lines.size() >= 3 && lines[lines.size() - 2] == failure,
                        "error 8 names the file that failed");
      MORVEX_FUZZ_CHECK(!present, "no partial file is left");
    } else {
      MORVEX_FUZZ_CHECK(present, "a file reported as written is there");
      ++reported;
    }
  }
  MORVEX_FUZZ_CHECK(reported == written.size(), "every file written was reported");
}

// The row count of a listing's totals, 0 when no row was listed.
std::size_t ListedRows(const std::string& console) {
  const std::string rule = "-------            ------  ------                    ----------\n";
  const std::size_t at = console.find(rule);
  if (at == std::string::npos) return 0;
  const std::size_t end = console.find('\n', at + rule.size());
  MORVEX_FUZZ_CHECK(end != std::string::npos, "the totals end their line");
  const std::size_t last = console.rfind(' ', end);
  return std::stoul(console.substr(last + 1, end - last - 1));
}

// The Length and CRC-32 columns of each row of a listing, in order.
struct ListedRow {
  uint32_t length = 0;
  uint32_t crc = 0;
};

std::vector<ListedRow> ListedRowValues(const std::vector<std::string>& lines) {
  std::vector<ListedRow> rows;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].compare(0, 16, " Length   Method") != 0) ++i;
  // After the column header's two lines, rows run up to the totals' rule.
  for (i += 2; i < lines.size() && lines[i].compare(0, 7, "-------") != 0; ++i) {
    // " Length   Method  Size  Ratio  CRC  Type  Name": the name may hold blanks, so only the
    // first five fields are read.
    unsigned long length = 0;
    char method[16];
    unsigned long packed = 0;
    char ratio[32];
    unsigned long crc = 0;
    MORVEX_FUZZ_CHECK(std::sscanf(lines[i].c_str(), " %lu %15s %lu %31s %lx", &length, method,
                                  &packed, ratio, &crc) == 5,
                      "a listing row has its columns");
    rows.push_back({static_cast<uint32_t>(length), static_cast<uint32_t>(crc)});
  }
  return rows;
}

const MemoryFile* FindWritten(const std::vector<const MemoryFile*>& written,
                              const std::string& name) {
  for (const MemoryFile* file : written) {
    if (file->name == name) return file;
  }
  return nullptr;
}

// Entry by entry: what tests good is extracted (or has no free name), nothing else is, and each
// file carries the bytes whose CRC the listing shows.
void CheckEntriesAgree(const RunOutcome& listing, const RunOutcome& testing,
                       const RunOutcome& extraction, std::size_t volumeCount) {
  const std::vector<ListedRow> rows = ListedRowValues(Lines(listing.console));
  const std::vector<EntryLine> tested = EntryLines(Lines(testing.console));
  const std::vector<EntryLine> extracted = EntryLines(Lines(extraction.console));
  MORVEX_FUZZ_CHECK(ListedRows(listing.console) == rows.size(), "the totals count the rows");
  MORVEX_FUZZ_CHECK(rows.size() == tested.size(), "test mode sees every listed entry");
  MORVEX_FUZZ_CHECK(tested.size() == extracted.size(), "extraction sees every tested entry");
  const std::vector<const MemoryFile*> written = WrittenFiles(extraction, volumeCount);
  const std::string arrow = "  ->  ";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool good = tested[i].rest == "   OK";
    const bool saved = extracted[i].rest.compare(0, arrow.size(), arrow) == 0;
    const bool noName = extracted[i].rest == "   Can't save: too popular file name... ;)";
    MORVEX_FUZZ_CHECK(good == (saved || noName), "an entry extracts when it tests good");
    if (!saved) continue;
    const MemoryFile* file = FindWritten(written, extracted[i].rest.substr(arrow.size()));
    MORVEX_FUZZ_CHECK(file != nullptr, "a file reported as written is there");
    MORVEX_FUZZ_CHECK(file->bytes.size() >= kHobetaHeaderSize + rows[i].length,
                      "a file holds the entry's bytes");
    MORVEX_FUZZ_CHECK(
        EntryCrc(file->bytes.data() + kHobetaHeaderSize, rows[i].length) == rows[i].crc,
        "a file carries the bytes that passed the check");
  }
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex::fuzz;
  const ArchiveInput input = DecodeArchiveInput(data, size);
  if (input.volumes.empty()) return 0;
  const std::size_t volumeCount = input.volumes.size();

  const RunOutcome listing = RunOnce(input, "-v", true);
  const RunOutcome testing = RunOnce(input, "-t", true);
  const RunOutcome extraction = RunOnce(input, "", true);
  MORVEX_FUZZ_CHECK(listing.files.size() == volumeCount, "listing writes nothing");
  MORVEX_FUZZ_CHECK(testing.files.size() == volumeCount, "testing writes nothing");
  CheckExtraction(extraction, volumeCount);

  if (input.fault == Fault::None) {
    // The reader sees the same archive in every mode, and what tests good extracts.
    MORVEX_FUZZ_CHECK(listing.status == testing.status, "list and test end alike");
    MORVEX_FUZZ_CHECK(extraction.status == testing.status, "test and extract end alike");
    CheckEntriesAgree(listing, testing, extraction, volumeCount);
  } else {
    // A fault may cut a run short, but never makes a failing run succeed.
    if (testing.status == 0) {
      MORVEX_FUZZ_CHECK(RunOnce(input, "-t", false).status == 0, "a fault turns no failure into 0");
    }
  }
  return 0;
}
