// archive_check.cc: morvex-scan's reading of archives, over the session layer: its reader, its
// entry check, the Hobeta file it makes of an entry and its messages.
#include "scan/archive_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/hobeta_header.h"
#include "archive/printable.h"
#include "frontend/session.h"
#include "platform/folder_path.h"
#include "platform/memory_host.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "scan/glob_match.h"

namespace morvex {
bool ResolveArchiveOnDisk(Host& host, const std::string& argument, std::string& diskName,
                          bool& multiVolume, std::string& error) {
  ArchiveStream stream;
  const char* errorArgument = nullptr;
  if (ResolveArchiveName(host, argument.c_str(), stream, errorArgument) != kNoFatalError) {
    error = FatalText(kCantOpenArchive, errorArgument);
    return false;
  }
  diskName = stream.archiveName;
  multiVolume = stream.mode == ArchiveMode::MultiVolume;
  return true;
}

// No globs means that everything is included; otherwise one match is enough. The globs see the
// name as EntryFileName writes it, with '_' for a space or other forbidden character.
bool Included(const CheckOptions& options, const char* displayName) {
  if (options.include == nullptr || options.include->empty()) return true;
  const std::string name = EntryFileName(displayName);
  return std::any_of(options.include->begin(), options.include->end(),
                     [&](const std::string& glob) { return GlobMatches(glob, name); });
}

void Describe(const EntryInfo& info, CheckedEntry& entry) {
  std::memcpy(entry.displayName, info.displayName, sizeof entry.displayName);
  entry.catalogue = EntryCatalogue(info);
  entry.method = info.method;
  entry.flags = info.flags;
  entry.packedSize = info.packedSize;
  entry.unpackedSize = info.unpackedSize;
  entry.crc = info.crc;
}

namespace {

// Reads every entry of the archive named in `session` on the workspace's buffers, then closes
// it. Every entry is checked, also one that -i leaves out of the report: the decoder's window
// goes on from entry to entry, so the entries after it unpack as they do in morvex.
void ReadAll(Session& session, const CheckOptions& options, CheckWorkspace& workspace,
             CheckedArchive& archive) {
  session.inputBuffer = workspace.inputBuffer;
  session.outputBuffer = workspace.outputBuffer;
  StreamResult result = StreamFailure(kInsufficientMemory);
  bool keepFiles = options.keepFiles;
  uint64_t kept = 0;
  if (session.inputBuffer != nullptr && session.outputBuffer != nullptr) {
    for (;;) {
      result = ReadNextEntry(session);
      if (result != kReadDone) break;
      const EntryInfo& info = session.entry;
      workspace.inputUsed =
          std::max(workspace.inputUsed, std::min(info.packedSize, kEntryBufferSize));
      if (info.method == kImplode) {
        // The decoder writes no further than the entry's size; a margin costs nothing.
        workspace.outputUsed =
            std::max(workspace.outputUsed, std::min(info.unpackedSize + 256, kEntryBufferSize));
      }
      const EntryCheck check = CheckEntry(session);
      if (!Included(options, info.displayName)) continue;
      CheckedEntry entry;
      Describe(info, entry);
      entry.result = FateOf(check);
      if (entry.result == EntryFate::Good && options.digests) {
        const EntryData data = DataToWrite(session);
        entry.hasSha1 =
            ComputeSha1(data.bytes, std::min(data.count, info.unpackedSize), entry.sha1);
      }
      if (entry.result == EntryFate::Good && keepFiles) {
        entry.hobetaFile.resize(HobetaFileSize(info));
        CopyHobetaFile(session, entry.hobetaFile.data());
        if (options.onFile) {
          CheckedEntry described = entry;
          described.hobetaFile.clear();
          options.onFile(std::move(entry));
          entry = std::move(described);
        } else if ((kept += entry.hobetaFile.size()) > options.keepLimit) {
          // Past the limit nothing of the archive's files is kept: a caller reads it again.
          archive.filesDropped = true;
          keepFiles = false;
          entry.hobetaFile = {};
          for (CheckedEntry& before : archive.entries) before.hobetaFile = {};
        }
      }
      archive.entries.push_back(std::move(entry));
    }
    std::memset(workspace.inputBuffer, 0, workspace.inputUsed);
    std::memset(workspace.outputBuffer, 0, workspace.outputUsed);
    workspace.inputUsed = workspace.outputUsed = 0;
  }
  // The buffers are the workspace's: the session gives back nothing but its volume.
  session.inputBuffer = session.outputBuffer = nullptr;
  CloseArchive(session);

  archive.ownName = session.stream.ownName;
  std::copy_n(session.stream.ownNameBytes, archive.ownNameBytes.size(),
              archive.ownNameBytes.begin());
  archive.volumesOpened = session.stream.mode == ArchiveMode::Single
                              ? (archive.ownName.empty() ? 0 : 1)
                              : session.stream.volumeNumber;
  if (result != kReadEnd) {
    const FatalError error = result == kReadDone ? kInsufficientMemory : FatalErrorOf(result);
    archive.fatal = error;
    archive.fatalVolume = session.stream.archiveName;
    archive.fatalText = FatalText(error, session.stream.archiveName);
  }
}

// A name of kArchiveNameSize or more characters is cut to leave room for the terminator.
void SetName(ArchiveStream& stream, const std::string& name, bool multiVolume) {
  const std::size_t length = std::min<std::size_t>(name.size(), kArchiveNameSize - 1);
  std::memcpy(stream.archiveName, name.data(), length);
  stream.archiveName[length] = '\0';
  stream.mode = multiVolume ? ArchiveMode::MultiVolume : ArchiveMode::Single;
}

}  // namespace

const char* EntryFateWord(EntryFate result) {
  switch (result) {
    case EntryFate::Good:
      return "good";
    case EntryFate::CrcFailed:
      return "crc";
    case EntryFate::Corrupted:
      return "corrupted";
    case EntryFate::NoMemory:
      return "no memory";
    case EntryFate::UnknownMethod:
      return "unknown method";
    case EntryFate::DataMissing:
      return "data missing";
    case EntryFate::StreamEnds:
      return "stream ends";
  }
  return "";
}

bool OpenWorkspace(Host& host, CheckWorkspace& workspace) {
  workspace = CheckWorkspace{};
  workspace.host = &host;
  return TakeEntryBuffers(host, workspace.inputBuffer, workspace.outputBuffer);
}

void CloseWorkspace(CheckWorkspace& workspace) {
  if (workspace.host != nullptr) {
    GiveBackEntryBuffers(*workspace.host, workspace.inputBuffer, workspace.outputBuffer);
  }
}

namespace {

// An archive whose path is longer than the reader takes: its volumes read from its folder held
// open, each by its own name, into memory, and read there; messages name them by their whole
// paths.
void CheckDeepArchive(Host& host, const std::string& name, bool multiVolume,
                      const CheckOptions& options, CheckWorkspace& workspace,
                      CheckedArchive& archive) {
  const std::size_t slash = name.find_last_of('/');
  const std::string folderPath = slash == std::string::npos ? "." : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  FolderHandle folder;
  int error = 0;
  std::vector<MemoryVolume> volumes;
  if (base.size() < kArchiveNameSize &&
      OpenFolderPath(host, folderPath, folder, error) == FolderResult::Held) {
    const std::string prefix = multiVolume ? base.substr(0, base.size() - 1) : base;
    for (int number = 0; number < (multiVolume ? kMaxVolumes : 1); ++number) {
      MemoryVolume volume;
      volume.name = multiVolume ? prefix + static_cast<char>('0' + number) : base;
      uint64_t size = 0;
      const WholeFileResult read = ReadWholeFileInFolder(host, folder, volume.name.c_str(),
                                                         kMaxVolumeFileSize, volume.bytes, size);
      if (read == WholeFileResult::TooLarge) {
        volume.bytes.assign(1, 0);  // no volume is that large: the reader sees the wrong size
      } else if (read != WholeFileResult::Read) {
        continue;  // missing, as far as the reader can tell
      }
      volumes.push_back(std::move(volume));
    }
    host.CloseFolder(folder);
  }
  CheckArchiveInMemory(std::move(volumes), base, multiVolume, options, workspace, archive);
  if (archive.fatal != kNoFatalError && !archive.fatalVolume.empty()) {
    archive.fatalVolume = folderPath + "/" + archive.fatalVolume;
    archive.fatalText = FatalText(archive.fatal, archive.fatalVolume.c_str());
  }
}

}  // namespace

void CheckArchiveOnDisk(Host& host, const std::string& name, bool multiVolume,
                        const CheckOptions& options, CheckWorkspace& workspace,
                        CheckedArchive& archive) {
  archive = CheckedArchive{};
  RecoverInterruptedWrites(host, name.c_str());
  if (name.size() >= kArchiveNameSize) {
    CheckDeepArchive(host, name, multiVolume, options, workspace, archive);
    return;
  }
  // The decoder's window makes a session too large for a worker's stack.
  auto session = std::make_unique<Session>(host);
  SetName(session->stream, name, multiVolume);
  ReadAll(*session, options, workspace, archive);
}

void CheckArchiveInMemory(std::vector<MemoryVolume> volumes, const std::string& firstName,
                          bool multiVolume, const CheckOptions& options, CheckWorkspace& workspace,
                          CheckedArchive& archive) {
  archive = CheckedArchive{};
  std::vector<MemoryFile> files;
  files.reserve(volumes.size());
  // The vector was taken by value, so names and bytes are moved and the volume data is not copied.
  for (MemoryVolume& volume : volumes) {
    files.push_back(MemoryFile{std::move(volume.name), std::move(volume.bytes), false});
  }
  MemoryHost host;
  // The host keeps a pointer to the local `files`, so the list must be complete and outlive the
  // session; the order of declaration sees to it that the session is destroyed first. The entry
  // buffers still come from the workspace's own host.
  host.memoryFiles = &files;
  auto session = std::make_unique<Session>(host);
  SetName(session->stream, firstName, multiVolume);
  ReadAll(*session, options, workspace, archive);
}

std::string CleanTrdosName(const uint8_t* name) {
  char display[11];
  for (uint32_t i = 0; i < kTrdosNameSize; ++i) display[i] = ArchivePrintable(name[i]);
  display[8] = ' ';
  display[9] = 'Z';
  display[10] = '\0';
  std::string file = EntryFileName(display);
  return file.substr(0, file.size() - 3);  // without ".$Z"
}

}  // namespace morvex
