// archive_check.cc: morvex-scan's reading of archives, over the session layer's reader, entry
// step and output rules.
#include "scan/archive_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/fatal_error.h"
#include "frontend/extract_entry.h"
#include "frontend/messages.h"
#include "frontend/output_file.h"
#include "frontend/run_state.h"
#include "platform/memory_host.h"
#include "platform/platform.h"
#include "scan/glob_match.h"

namespace morvex {
namespace {

constexpr char kForbiddenNameChars[] = "\\/:*?\"<>| .,+=[];";

char Allowed(char c) { return std::strchr(kForbiddenNameChars, c) != nullptr ? '_' : c; }

bool Included(const CheckOptions& options, const char* displayName) {
  if (options.include == nullptr || options.include->empty()) return true;
  const std::string name = EntryFileName(displayName);
  return std::any_of(options.include->begin(), options.include->end(),
                     [&](const std::string& glob) { return GlobMatches(glob, name); });
}

void Describe(const EntryInfo& info, CheckedEntry& entry) {
  std::memcpy(entry.displayName, info.displayName, sizeof entry.displayName);
  const uint8_t* header = info.outputHeader.bytes;
  std::memcpy(entry.name, header, sizeof entry.name);
  entry.type = header[8];
  entry.start = ReadLittle16(header + 9);
  entry.length = ReadLittle16(header + 11);
  entry.sectors = header[14];
  entry.method = info.method;
  entry.flags = info.flags;
  entry.packedSize = info.packedSize;
  entry.unpackedSize = info.unpackedSize;
  entry.crc = info.crc;
}

// The file morvex writes: the header, the bytes the entry supplied, zero bytes to the end of
// its last sector.
std::vector<uint8_t> HobetaFileOf(const RunState& run) {
  std::vector<uint8_t> file(kHobetaHeaderSize + run.entry.sectorBytes, 0);
  std::memcpy(file.data(), run.entry.outputHeader.bytes, kHobetaHeaderSize);
  const EntryData data = DataToWrite(run);
  if (data.count > 0) std::memcpy(file.data() + kHobetaHeaderSize, data.bytes, data.count);
  return file;
}

EntryResult ResultOf(EntryCheck check) {
  switch (check) {
    case EntryCheck::Good:
      return EntryResult::Good;
    case EntryCheck::BadCrc:
      return EntryResult::CrcFailed;
    case EntryCheck::NoMemory:
      return EntryResult::NoMemory;
    case EntryCheck::InvalidCode:
    case EntryCheck::OverSubscribedCode:
      break;
  }
  return EntryResult::Corrupted;
}

// Reads every entry of the archive set up in `run` on the workspace's buffers, then closes it.
void ReadAll(RunState& run, const CheckOptions& options, CheckWorkspace& workspace,
             CheckedArchive& archive) {
  Host& platform = run.platform;
  run.inputBuffer = workspace.inputBuffer;
  run.outputBuffer = workspace.outputBuffer;
  int result = kInsufficientMemory;
  if (run.inputBuffer != nullptr && run.outputBuffer != nullptr) {
    for (;;) {
      result = ReadEntry(run.stream, platform, run.entry, run.inputBuffer);
      if (result != kReadDone) break;
      workspace.inputUsed =
          std::max(workspace.inputUsed, std::min(run.entry.packedSize, kEntryBufferSize));
      if (!Included(options, run.entry.displayName)) continue;
      CheckedEntry entry;
      Describe(run.entry, entry);
      if (run.entry.method != kStored && run.entry.method != kImplode) {
        entry.result = EntryResult::UnknownMethod;
      } else {
        if (run.entry.method == kImplode) {
          // The decoder writes no further than the entry's size; a margin costs nothing.
          workspace.outputUsed = std::max(workspace.outputUsed,
                                          std::min(run.entry.unpackedSize + 256, kEntryBufferSize));
        }
        entry.result = ResultOf(UnpackAndCheckEntry(run));
        if (entry.result == EntryResult::Good && options.keepFiles) {
          entry.hobetaFile = HobetaFileOf(run);
        }
      }
      archive.entries.push_back(std::move(entry));
    }
    std::memset(workspace.inputBuffer, 0, workspace.inputUsed);
    std::memset(workspace.outputBuffer, 0, workspace.outputUsed);
    workspace.inputUsed = workspace.outputUsed = 0;
  }
  run.inputBuffer = run.outputBuffer = nullptr;
  CloseVolume(run.stream, platform);

  archive.ownName = run.stream.ownName;
  archive.volumesOpened = run.stream.mode == ArchiveMode::Single ? (archive.ownName.empty() ? 0 : 1)
                                                                 : run.stream.volumeNumber;
  if (result != kReadEnd) {
    archive.fatal = result;
    archive.fatalVolume = run.stream.archiveName;
    archive.fatalText = FatalMessage(result, run.stream.archiveName);
  }
}

void SetName(ArchiveStream& stream, const std::string& name, bool multiVolume) {
  const std::size_t length = std::min<std::size_t>(name.size(), kArchiveNameSize - 1);
  std::memcpy(stream.archiveName, name.data(), length);
  stream.archiveName[length] = '\0';
  stream.mode = multiVolume ? ArchiveMode::MultiVolume : ArchiveMode::Single;
}

}  // namespace

const char* EntryResultWord(EntryResult result) {
  switch (result) {
    case EntryResult::Good:
      return "good";
    case EntryResult::CrcFailed:
      return "crc";
    case EntryResult::Corrupted:
      return "corrupted";
    case EntryResult::NoMemory:
      return "no memory";
    case EntryResult::UnknownMethod:
      return "unknown method";
  }
  return "";
}

bool OpenWorkspace(Host& host, CheckWorkspace& workspace) {
  workspace = CheckWorkspace{};
  workspace.host = &host;
  workspace.inputBuffer = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
  workspace.outputBuffer = static_cast<uint8_t*>(AllocateBlock(host, kEntryBufferSize));
  if (workspace.inputBuffer == nullptr || workspace.outputBuffer == nullptr) {
    CloseWorkspace(workspace);
    return false;
  }
  // Zero-filled, as morvex's, so that no file depends on what a fresh block held.
  std::memset(workspace.inputBuffer, 0, kEntryBufferSize);
  std::memset(workspace.outputBuffer, 0, kEntryBufferSize);
  return true;
}

void CloseWorkspace(CheckWorkspace& workspace) {
  if (workspace.host != nullptr) {
    ReleaseBlock(*workspace.host, workspace.inputBuffer);
    ReleaseBlock(*workspace.host, workspace.outputBuffer);
  }
  workspace.inputBuffer = workspace.outputBuffer = nullptr;
}

void CheckArchiveOnDisk(Host& host, const std::string& name, bool multiVolume,
                        const CheckOptions& options, CheckWorkspace& workspace,
                        CheckedArchive& archive) {
  archive = CheckedArchive{};
  // The decoder's window makes the run's state too large for a worker's stack.
  auto run = std::make_unique<RunState>(host);
  if (name.size() >= kArchiveNameSize) {
    archive.fatal = kCantOpenArchive;
    archive.fatalVolume = name;
    archive.fatalText = FatalMessage(kCantOpenArchive, name);
    return;
  }
  SetName(run->stream, name, multiVolume);
  ReadAll(*run, options, workspace, archive);
}

void CheckArchiveInMemory(std::vector<MemoryVolume> volumes, const std::string& firstName,
                          bool multiVolume, const CheckOptions& options, CheckWorkspace& workspace,
                          CheckedArchive& archive) {
  archive = CheckedArchive{};
  std::vector<MemoryFile> files;
  files.reserve(volumes.size());
  for (MemoryVolume& volume : volumes) {
    files.push_back(MemoryFile{std::move(volume.name), std::move(volume.bytes), false});
  }
  MemoryHost host;
  host.memoryFiles = &files;
  auto run = std::make_unique<RunState>(host);
  SetName(run->stream, firstName, multiVolume);
  ReadAll(*run, options, workspace, archive);
}

std::string EntryFileName(const char* displayName) {
  int length = 8;
  while (length > 1 && displayName[length - 1] == ' ') --length;
  std::string name;
  for (int i = 0; i < length; ++i) name += Allowed(displayName[i]);
  name += ".$";
  name += Allowed(displayName[9]);
  return name;
}

std::string CleanTrdosName(const uint8_t* name) {
  char display[11];
  for (int i = 0; i < 8; ++i) {
    display[i] = (name[i] < 0x20 || name[i] > 0x7F) ? '?' : static_cast<char>(name[i]);
  }
  display[8] = ' ';
  display[9] = 'Z';
  display[10] = '\0';
  std::string file = EntryFileName(display);
  return file.substr(0, file.size() - 3);  // without ".$Z"
}

std::string FatalMessage(int number, const std::string& argument) {
  if (number < 1 || number > 8) return "unreadable archive";
  std::string console;
  MemoryHost platform;
  platform.console = &console;
  (void)FatalExit(platform, number, argument.c_str());
  // "\nError: " and the message, then a line end.
  const std::string prefix = "\nError: ";
  if (console.compare(0, prefix.size(), prefix) == 0) console.erase(0, prefix.size());
  if (!console.empty() && console.back() == '\n') console.pop_back();
  return console;
}

}  // namespace morvex
