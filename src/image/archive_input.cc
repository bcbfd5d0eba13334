// archive_input.cc: archive entries as files for the image.
#include "image/archive_input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/archive_name.h"
#include "archive/fatal_error.h"
#include "frontend/session.h"
#include "platform/platform.h"

namespace morvex {
namespace {

// The file that morvex would extract from the current, good entry: its catalogue values and
// its sectors, zero bytes after those that the entry supplied.
TrdosFile EntryFile(const Session& session) {
  const uint8_t* header = session.entry.outputHeader.bytes;
  TrdosFile file;
  std::copy(header, header + kTrdosNameSize, file.name.begin());
  file.type = header[8];
  file.start = ReadLittle16(header + 9);
  file.length = ReadLittle16(header + 11);
  file.sectors = header[14];
  file.data.assign(session.entry.sectorBytes, 0);
  const EntryData data = DataToWrite(session);
  if (data.count > 0) std::memcpy(file.data.data(), data.bytes, data.count);
  return file;
}

std::array<uint8_t, 8> EntryName(const EntryInfo& entry) {
  std::array<uint8_t, 8> name{};
  std::copy(entry.outputHeader.bytes, entry.outputHeader.bytes + name.size(), name.begin());
  return name;
}

// Reads every entry of the open archive; returns the FatalError that ended it, if any.
FatalError ReadEntries(Session& session, const std::string& origin, ImageContents& contents) {
  Host& host = session.host;
  for (;;) {
    const StreamResult result = ReadNextEntry(session);
    if (result != kReadDone) return FatalErrorOf(result);
    const EntryInfo& entry = session.entry;
    const std::string shown = QuotedTrdosName(EntryName(entry), entry.outputHeader.bytes[8]);
    if (entry.method != kStored && entry.method != kImplode) {
      NoteMessage(contents, origin + ": " + shown + ": unknown compression method " +
                                std::to_string(entry.method) + "; left out");
      ++contents.leftOut;
      continue;
    }
    const EntryCheck check = CheckEntry(session);
    if (check != EntryCheck::Good) {
      const char* why = check == EntryCheck::BadCrc     ? "fails its CRC check"
                        : check == EntryCheck::NoMemory ? "no memory to unpack it"
                                                        : "corrupted data";
      NoteMessage(contents, origin + ": " + shown + ": " + why + "; left out");
      ++contents.leftOut;
      continue;
    }
    AddToImage(host, contents, EntryFile(session), origin);
    // Past the format's limit nothing more goes in: the rest is not read.
    if (contents.limitPassed) return kNoFatalError;
  }
}

}  // namespace

void AddArchive(Host& host, const char* input, ImageContents& contents) {
  // On the stack, as in morvex: the session takes no heap block but its two buffers.
  Session session(host);
  session.stream.ignoreChecksum = contents.ignoreChecksum;
  const FatalError opened = OpenArchive(session, input);
  if (opened == kInsufficientMemory) {
    NoteMessage(contents, std::string(input) + ": insufficient memory; left out");
    ++contents.leftOut;
    return;
  }
  if (opened != kNoFatalError) {
    if (ModeFromExtension(input, std::strlen(input)) == ArchiveMode::Unresolved &&
        session.errorArgument == session.stream.archiveName) {
      const std::string name = session.stream.archiveName;
      NoteMessage(contents, "can't open " + std::string(input) + ": no such file, nor an archive " +
                                name + " or " + name + "0");
    } else {
      NoteMessage(contents, "can't open archive " + std::string(session.errorArgument));
    }
    ++contents.leftOut;
    return;
  }

  const std::size_t filesBefore = contents.files.size();
  const FatalError result = ReadEntries(session, input, contents);
  if (result != kNoFatalError) {
    NoteMessage(contents,
                std::string(session.stream.archiveName) + ": " + FatalSummary(result) + "; " +
                    (contents.files.size() > filesBefore ? "the rest of the archive is left out"
                                                         : "nothing from it goes in"));
    ++contents.leftOut;
  }
  if (session.stream.checksumsIgnored > 0) {
    const unsigned count = session.stream.checksumsIgnored;
    NoteMessage(contents, "warning: " + std::string(input) + ": " + std::to_string(count) +
                              (count == 1 ? " volume" : " volumes") +
                              " read in spite of a wrong header checksum (--ignore-checksum)");
  }
  // The first volume has opened once its own name is there (unprintable bytes show as '?').
  if (!contents.haveArchiveLabel && session.stream.ownName[0] != '\0') {
    std::copy(session.stream.ownName, session.stream.ownName + 8, contents.archiveLabel.begin());
    contents.haveArchiveLabel = true;
  }
  CloseArchive(session);
}

}  // namespace morvex
