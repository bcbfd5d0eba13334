// archive_input.cc: archive entries as files for the image.
#include "image/archive_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "archive/fatal_error.h"
#include "frontend/command_line.h"
#include "frontend/extract_entry.h"
#include "frontend/messages.h"
#include "frontend/output_file.h"
#include "frontend/run_state.h"

namespace morvex {
namespace {

// The file that morvex would extract from the current, good entry: its catalogue values and
// its sectors, zero bytes after those that the entry supplied.
TrdosFile EntryFile(const RunState& run) {
  const uint8_t* header = run.entry.outputHeader.bytes;
  TrdosFile file;
  std::copy(header, header + kTrdosNameSize, file.name.begin());
  file.type = header[8];
  file.start = ReadLittle16(header + 9);
  file.length = ReadLittle16(header + 11);
  file.sectors = header[14];
  file.data.assign(run.entry.sectorBytes, 0);
  const EntryData data = DataToWrite(run);
  if (data.count > 0) std::memcpy(file.data.data(), data.bytes, data.count);
  return file;
}

std::array<uint8_t, 8> EntryName(const EntryInfo& entry) {
  std::array<uint8_t, 8> name{};
  std::copy(entry.outputHeader.bytes, entry.outputHeader.bytes + name.size(), name.begin());
  return name;
}

// Reads every entry of the resolved archive in `run`; returns the reader's last result.
int ReadEntries(RunState& run, const std::string& origin, ImageContents& contents) {
  Host& platform = run.platform;
  for (;;) {
    const int result = ReadEntry(run.stream, platform, run.entry, run.inputBuffer);
    if (result != kReadDone) return result;
    const EntryInfo& entry = run.entry;
    const std::string shown = QuotedTrdosName(EntryName(entry), entry.outputHeader.bytes[8]);
    if (entry.method != kStored && entry.method != kImplode) {
      NoteMessage(contents, origin + ": " + shown + ": unknown compression method " +
                                std::to_string(entry.method) + "; left out");
      ++contents.leftOut;
      continue;
    }
    const EntryCheck check = UnpackAndCheckEntry(run);
    if (check != EntryCheck::Good) {
      const char* why = check == EntryCheck::BadCrc     ? "fails its CRC check"
                        : check == EntryCheck::NoMemory ? "no memory to unpack it"
                                                        : "corrupted data";
      NoteMessage(contents, origin + ": " + shown + ": " + why + "; left out");
      ++contents.leftOut;
      continue;
    }
    AddToImage(platform, contents, EntryFile(run), origin);
    // Past the format's limit nothing more goes in: the rest is not read.
    if (contents.limitPassed) return kReadEnd;
  }
}

}  // namespace

void AddArchive(Host& platform, const char* input, ImageContents& contents) {
  // The decoder's window makes this too large for a small stack.
  auto run = std::make_unique<RunState>(platform);
  const char* errorArgument = nullptr;
  if (ResolveArchiveName(platform, input, run->stream, errorArgument) != 0) {
    const std::string name = run->stream.archiveName;
    if (ModeFromExtension(input, std::strlen(input)) == ArchiveMode::Unresolved &&
        errorArgument == run->stream.archiveName) {
      NoteMessage(contents, "can't open " + std::string(input) + ": no such file, nor an archive " +
                                name + " or " + name + "0");
    } else {
      NoteMessage(contents, "can't open archive " + std::string(errorArgument));
    }
    ++contents.leftOut;
    return;
  }
  run->inputBuffer = static_cast<uint8_t*>(AllocateBlock(platform, kEntryBufferSize));
  run->outputBuffer = static_cast<uint8_t*>(AllocateBlock(platform, kEntryBufferSize));
  if (run->inputBuffer == nullptr || run->outputBuffer == nullptr) {
    ReleaseBlock(platform, run->inputBuffer);
    ReleaseBlock(platform, run->outputBuffer);
    NoteMessage(contents, std::string(input) + ": insufficient memory; left out");
    ++contents.leftOut;
    return;
  }
  // Zero-filled, as morvex's, so that an entry's bytes never depend on a fresh block.
  std::memset(run->inputBuffer, 0, kEntryBufferSize);
  std::memset(run->outputBuffer, 0, kEntryBufferSize);

  const std::size_t filesBefore = contents.files.size();
  const int result = ReadEntries(*run, input, contents);
  if (result != kReadEnd) {
    NoteMessage(contents,
                std::string(run->stream.archiveName) + ": " + FatalSummary(result) + "; " +
                    (contents.files.size() > filesBefore ? "the rest of the archive is left out"
                                                         : "nothing from it goes in"));
    ++contents.leftOut;
  }
  // The first volume has opened once its own name is there (unprintable bytes show as '?').
  if (!contents.haveArchiveLabel && run->stream.ownName[0] != '\0') {
    std::copy(run->stream.ownName, run->stream.ownName + 8, contents.archiveLabel.begin());
    contents.haveArchiveLabel = true;
  }
  ReleaseBlock(platform, run->inputBuffer);
  ReleaseBlock(platform, run->outputBuffer);
  CloseVolume(run->stream, platform);
}

}  // namespace morvex
