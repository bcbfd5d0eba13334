// session.cc: opening an archive, its two buffers, and the entries in stream order.
#include "frontend/session.h"

#include <cstring>
#include <new>

#include "archive/archive_name.h"
#include "explode/crc32.h"
#include "platform/any_case_open.h"
#include "platform/atomic_output.h"
#include "platform/platform.h"

namespace morvex {
namespace {

// Opens and closes `name`, or the one name of its folder that differs only in case, which then
// stands in `name`.
bool Opens(Host& host, char* name) {
  FileHandle file;
  if (!OpenExistingFileAnyCase(host, name, file)) return false;
  CloseFile(host, file);
  return true;
}

}  // namespace

FatalError ResolveArchiveName(Host& host, const char* argument, ArchiveStream& stream,
                              const char*& errorArgument) {
  const std::size_t length = std::strlen(argument);
  ArchiveMode mode = ModeFromExtension(argument, length);
  // Without an extension ".$Z" and "0" are appended; otherwise the name keeps its length.
  const std::size_t longest = mode == ArchiveMode::Unresolved ? length + 4 : length;
  if (longest + 1 > kArchiveNameSize) {
    errorArgument = argument;
    return kCantOpenArchive;
  }
  char* name = stream.archiveName;
  std::memcpy(name, argument, length + 1);
  errorArgument = name;
  std::size_t nameLength = length;
  if (mode == ArchiveMode::MultiVolume) name[--nameLength] = '\0';  // the typed digit is not used
  if (mode == ArchiveMode::Unresolved) {
    std::memcpy(name + nameLength, ".$Z", 4);
    nameLength += 3;
  }
  if (mode != ArchiveMode::MultiVolume) {
    if (Opens(host, name)) {
      stream.mode = ArchiveMode::Single;
      return kNoFatalError;
    }
    if (mode == ArchiveMode::Single) return kCantOpenArchive;
  }
  name[nameLength] = '0';
  name[nameLength + 1] = '\0';
  if (Opens(host, name)) {
    stream.mode = ArchiveMode::MultiVolume;
    return kNoFatalError;
  }
  if (mode == ArchiveMode::Unresolved) name[nameLength] = '\0';
  return kCantOpenArchive;
}

FatalError TakeEntryBuffers(Session& session) {
  return TakeEntryBuffers(session.host, session.inputBuffer, session.outputBuffer)
             ? kNoFatalError
             : kInsufficientMemory;
}

FatalError OpenArchive(Session& session, const char* argument) {
  const FatalError resolved =
      ResolveArchiveName(session.host, argument, session.stream, session.errorArgument);
  if (resolved != kNoFatalError) return resolved;
  session.resolvedMode = session.stream.mode;
  const FatalError buffers = TakeEntryBuffers(session);
  if (buffers != kNoFatalError) session.errorArgument = nullptr;
  return buffers;
}

void RecoverInterruptedWrites(Host& host, const char* argument) {
  // Nothing is allocated unless a journal is there: a run short of memory from its first
  // request still reports error 7.
  constexpr std::size_t kRoom = 512;
  const std::size_t length = std::strlen(argument);
  if (length + 16 > kRoom) return;
  // The names a set's first file may have: NAME, NAME.$Z, NAME.$Z0, and for a later volume
  // NAME.$Zd its set's NAME.$Z0.
  const bool laterVolume = length >= 4 && std::memcmp(argument + length - 4, ".$", 2) == 0 &&
                           argument[length - 1] >= '0' && argument[length - 1] <= '9';
  const char* const tails[] = {"", ".$Z", ".$Z0", laterVolume ? "" : nullptr};
  for (int i = 0; i < 4 && tails[i] != nullptr; ++i) {
    char name[kRoom];
    std::memcpy(name, argument, length + 1);
    std::strcat(name, tails[i]);
    if (i == 3) name[length - 1] = '0';
    char journal[kRoom];
    std::memcpy(journal, name, std::strlen(name) + 1);
    std::strcat(journal, ".journal");
    if (!NameIsTaken(host, journal)) continue;
    try {
      static_cast<void>(RecoverInterruptedCommit(host, name));
    } catch (const std::bad_alloc&) {
      // Left for a run with the memory to finish it.
    }
  }
}

void CloseArchive(Session& session) {
  GiveBackEntryBuffers(session.host, session.inputBuffer, session.outputBuffer);
  CloseVolume(session.stream, session.host);
}

void RewindArchive(Session& session) {
  ArchiveStream& stream = session.stream;
  CloseVolume(stream, session.host);
  stream.mode = session.resolvedMode;
  stream.bytesLeft = 0;
  stream.volumeNumber = 0;
  // Volume 0 gives the name again; the digit of a set is written when each volume opens.
  std::memset(stream.ownName, 0, sizeof stream.ownName);
  std::memset(stream.ownNameBytes, 0, sizeof stream.ownNameBytes);
  if (session.inputBuffer != nullptr) std::memset(session.inputBuffer, 0, kEntryBufferSize);
  if (session.outputBuffer != nullptr) std::memset(session.outputBuffer, 0, kEntryBufferSize);
  session.explode = ExplodeState{};
  session.entry = EntryInfo{};
  session.errorArgument = nullptr;
  session.entriesRead = 0;
  session.ended = kReadDone;
  session.currentIntact = true;
  session.entryChecked = false;
  session.check = EntryCheck::Good;
}

StreamResult ReadNextEntry(Session& session) {
  session.errorArgument = session.stream.archiveName;
  if (session.ended != kReadDone) return session.ended;
  const StreamResult result =
      ReadEntry(session.stream, session.host, session.entry, session.inputBuffer);
  session.errorArgument = session.stream.archiveName;
  session.entryChecked = false;
  if (result != kReadDone) {
    session.ended = result;
    // The clean end leaves everything as it was; a failure may have read part of an entry.
    if (result != kReadEnd) session.currentIntact = false;
    return result;
  }
  ++session.entriesRead;
  return kReadDone;
}

StreamResult SeekEntry(Session& session, uint32_t index) {
  // The entries read once entry `index` is current, counted in 64 bits: the last index has no
  // successor in 32, and would read as a seek to before the first entry.
  const uint64_t wanted = uint64_t{index} + 1;
  const bool behind =
      wanted < session.entriesRead || (wanted == session.entriesRead && !session.currentIntact);
  if (behind) RewindArchive(session);
  while (session.entriesRead < wanted) {
    const StreamResult result = ReadNextEntry(session);
    if (result != kReadDone) return result;
  }
  return kReadDone;
}

EntryFate FateOf(EntryCheck check) {
  switch (check) {
    case EntryCheck::Good:
      return EntryFate::Good;
    case EntryCheck::BadCrc:
      return EntryFate::CrcFailed;
    case EntryCheck::NoMemory:
      return EntryFate::NoMemory;
    case EntryCheck::UnknownMethod:
      return EntryFate::UnknownMethod;
    case EntryCheck::InvalidCode:
    case EntryCheck::OverSubscribedCode:
      break;
  }
  return EntryFate::Corrupted;
}

EntryCheck CheckEntry(Session& session) {
  if (session.entryChecked) return session.check;
  const EntryInfo& entry = session.entry;
  EntryCheck check = EntryCheck::Good;
  if (entry.method == kStored) {
    if (CheckEntryCrc(session.inputBuffer, entry.unpackedSize, entry.crc) != CrcCheck::Good) {
      check = EntryCheck::BadCrc;
    }
  } else if (entry.method == kImplode) {
    // The decoder's failures keep their numbers, which no CRC verdict shares.
    const DecodeResult decoded =
        ExplodeEntry(session.explode, session.host, entry.flags, entry.unpackedSize,
                     session.inputBuffer, session.outputBuffer);
    if (decoded != DecodeResult::Finished) {
      check = static_cast<EntryCheck>(decoded);
    } else if (CheckEntryCrc(session.outputBuffer, entry.unpackedSize, entry.crc) !=
               CrcCheck::Good) {
      check = EntryCheck::BadCrc;
    }
  } else {
    check = EntryCheck::UnknownMethod;
  }
  session.entryChecked = true;
  session.check = check;
  return check;
}

}  // namespace morvex
