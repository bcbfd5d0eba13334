// pack_run.cc: the packer's run: read the inputs one at a time, pack each entry straight into
// the archive stream, lay out and write the volumes, report.
#include "packer/pack_run.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "archive/entry_header.h"
#include "archive/fatal_error.h"
#include "archive/hobeta_header.h"
#include "archive/printable.h"
#include "frontend/session.h"
#include "packer/archive_volumes.h"
#include "packer/entry_packer.h"
#include "packer/input_files.h"
#include "packer/pack_command_line.h"
#include "packer/pack_report.h"
#include "platform/atomic_output.h"
#include "platform/device_names.h"
#include "platform/version.h"

namespace morvex {
namespace {

constexpr int kExitFailure = 1;  // nothing written; also a report that could not be written
constexpr int kExitUsage = 2;

// Where an entry came from, for messages: "FILE" or "FILE: NAME.T".
std::string Origin(const std::string& input, const CatalogueValues& file, bool alone) {
  if (alone) return input;
  std::string name(file.name.begin(), file.name.end());
  name.erase(name.find_last_not_of(' ') + 1);
  for (char& c : name) c = AsciiPrintable(static_cast<uint8_t>(c));
  return input + ": " + name + "." + AsciiPrintable(file.type);
}

// A TR-DOS name and type as the warnings show them: "basic-ci.C", unprintable bytes as '?'.
std::string ShownName(const CatalogueValues& file) { return Origin("", file, false).substr(2); }

int Fail(Host& host, const std::string& message) {
  PrintError(host, "%s: %s\n", kPackProgram, message.c_str());
  return kExitFailure;
}

// The archive being made: its stream so far, the report's rows, and who gave each name.
struct PackedArchive {
  std::vector<uint8_t> stream;
  std::size_t lastHeader = 0;        // where the last entry's header begins in `stream`
  std::vector<PackedEntry> entries;  // the new entries, their packed bytes already in `stream`
  uint32_t keptEntries = 0;          // entries of the archive appended to
  std::unordered_map<std::string, std::string> origins;  // name and type -> where it came from
};

std::string NameKey(const CatalogueValues& file) {
  std::string key(file.name.begin(), file.name.end());
  key += static_cast<char>(file.type);
  return key;
}

// Two inputs that come out under one TR-DOS name and type are kept, with a warning naming both.
void NoteName(Host& host, PackedArchive& archive, const CatalogueValues& file,
              const std::string& origin) {
  const auto [earlier, added] = archive.origins.emplace(NameKey(file), origin);
  if (added) return;
  PrintError(host,
             "%s: warning: %s and %s both have the TR-DOS name \"%s\"; -n gives a file another "
             "one\n",
             kPackProgram, earlier->second.c_str(), origin.c_str(), ShownName(file).c_str());
}

// What a reader's fatal result says about the archive appended to.
const char* DamageText(int result) {
  switch (result) {
    case kInvalidHobeta:
      return "not a valid Hobeta file";
    case kUnexpectedEnd:
      return "the archive ends inside an entry";
    case kMissingVolume:
      return "a volume is missing";
    case kTooManyVolumes:
      return "more than ten volumes";
    case kNotAnArchive:
      return "not a Kelpa archive";
    default:
      return "it cannot be read";
  }
}

// Reads the stream of the archive that --append adds to, entry by entry, into `archive`, with
// the archive's own name (its first volume's raw name) in `ownName`; with `ignoreChecksum` a
// volume whose header checksum alone is wrong is read. Returns 0, or 1 with `message` set.
int ReadArchiveToAppendTo(Host& host, const std::string& argument, bool ignoreChecksum,
                          PackedArchive& archive, OwnName& ownName, std::string& message) {
  ArchiveStream stream;
  stream.ignoreChecksum = ignoreChecksum;
  const char* errorArgument = nullptr;
  if (ResolveArchiveName(host, argument.c_str(), stream, errorArgument) != kNoFatalError) {
    message = "can't open the archive " + std::string(errorArgument) + " to append to";
    return 1;
  }
  FileHandle first;
  uint8_t header[kHobetaHeaderSize] = {};
  if (OpenExistingFile(host, stream.archiveName, first)) {
    static_cast<void>(ReadFile(host, first, header, sizeof header));
    CloseFile(host, first);
  }
  std::copy_n(header, ownName.size(), ownName.begin());
  const std::string shownName = stream.archiveName;
  int result = -1;
  for (;;) {
    uint8_t entryHeader[kEntryHeaderSize];
    result = ReadStream(stream, host, entryHeader, kEntryHeaderSize);
    if (result != -1) break;
    EntryValues values;
    LoadCatalogueValues(entryHeader, values.catalogue);
    values.packedSize = ReadLittle16(entryHeader + kCatalogueValuesSize);
    const std::size_t offset = archive.stream.size();
    archive.lastHeader = offset;
    archive.stream.insert(archive.stream.end(), entryHeader, entryHeader + kEntryHeaderSize);
    archive.stream.resize(offset + kEntryHeaderSize + values.packedSize);
    result = ReadStream(stream, host, archive.stream.data() + offset + kEntryHeaderSize,
                        values.packedSize);
    if (result != -1) {
      if (result == 0) result = kUnexpectedEnd;
      break;
    }
    ++archive.keptEntries;
    archive.origins.emplace(NameKey(values.catalogue), shownName);
  }
  CloseVolume(stream, host);
  if (result != 0) {
    message = std::string(stream.archiveName) + ": " + DamageText(result) +
              "; nothing is appended to a damaged archive";
    return 1;
  }
  return 0;
}

// Packs the files of one input into `archive`. Returns 0, or the run's status after a failure.
int PackInputFile(Host& host, Packer& packer, const PackCommandLine& commandLine,
                  const PackInput& given, bool lastInput, PackedArchive& archive) {
  const std::string& input = given.path;
  std::vector<TrdosFile> files;
  InputReading reading;
  reading.ignoreChecksum = commandLine.ignoreChecksum;
  std::string message;
  if (ReadInputFile(host, input, given.raw, reading, files, message) != 0) {
    return Fail(host, input + ": " + message);
  }
  for (const std::string& note : reading.notes) {
    PrintError(host, "%s: warning: %s: %s\n", kPackProgram, input.c_str(), note.c_str());
  }
  if (commandLine.verbose && !commandLine.quiet) {
    Print(host, "Read %s: %zu %s\n", input.c_str(), files.size(),
          files.size() == 1 ? "file" : "files");
  }
  if (given.nameGiven) {
    if (files.size() != 1) {
      return Fail(host, input + ": holds " + std::to_string(files.size()) + " files; -n " +
                            given.name + " names one");
    }
    files[0].name.fill(' ');
    std::copy(given.name.begin(), given.name.end(), files[0].name.begin());
  }
  const bool alone = files.size() == 1;
  for (std::size_t index = 0; index < files.size(); ++index) {
    TrdosFile& file = files[index];
    const std::string origin = Origin(input, file, alone);
    NoteName(host, archive, file, origin);
    PackedEntry entry;
    if (PackEntry(packer, file, entry) != 0) {
      return Fail(host, origin + ": imploded data would take " +
                            std::to_string(entry.packed.size()) +
                            " bytes, more than an entry holds (" +
                            std::to_string(kEntryBufferSize) + "); try another method");
    }
    if (entry.droppedNonZero) {
      PrintError(host,
                 "%s: warning: %s: the bytes after the first %lu are not all zero; an entry "
                 "holds only those %lu\n",
                 kPackProgram, origin.c_str(), static_cast<unsigned long>(entry.unpackedSize),
                 static_cast<unsigned long>(entry.unpackedSize));
    }
    // Only the entry's header and packed bytes stay, in the stream; its file goes now.
    std::vector<uint8_t>().swap(file.data);
    archive.lastHeader = archive.stream.size();
    archive.stream.insert(archive.stream.end(), entry.header.begin(), entry.header.end());
    archive.stream.insert(archive.stream.end(), entry.packed.begin(), entry.packed.end());
    std::vector<uint8_t>().swap(entry.packed);
    archive.entries.push_back(std::move(entry));
    if (archive.stream.size() > kLongestStream) {
      // Stopped as soon as it is passed: nothing after this file could make it fit.
      const bool more = !lastInput || index + 1 < files.size();
      return Fail(host, "the archive would take " + std::to_string(archive.stream.size()) +
                            " bytes" + (more ? " already with " + origin : std::string()) +
                            ", more than ten volumes hold (at most " +
                            std::to_string(kLongestStream) + ")");
    }
  }
  return 0;
}

// The name that the volumes would have, if `singleName` is too long for morvex to open: else
// empty.
std::string NameTooLong(const std::string& singleName, std::size_t volumes) {
  const std::string longest = volumes > 1 ? singleName + "0" : singleName;
  return longest.size() > kLongestArchiveName ? longest : std::string();
}

int Run(Host& host, int argc, char** argv) {
  PackCommandLine commandLine;
  std::string message;
  if (ParsePackCommandLine(argc, argv, commandLine, message) != 0) {
    PrintError(host, "%s: %s\nTry 'morvex-pack -h' for help.\n", kPackProgram, message.c_str());
    return kExitUsage;
  }
  if (commandLine.help) {
    Print(host, "%s", PackUsageText());
    return 0;
  }
  if (commandLine.version) {
    Print(host, "%s %s\n", kPackProgram, ProgramVersion());
    return 0;
  }
  // Where a name like CON.$Z is a device, the archive goes to CON_.$Z; its own name stays.
  const std::string singleName = OutsideDeviceNames(host, SingleArchiveName(commandLine.archive));
  // Before anything is read: a name morvex could not open, an archive in the way.
  if (const std::string tooLong = NameTooLong(singleName, 1); !tooLong.empty()) {
    return Fail(host, "the archive name " + tooLong + " is too long: morvex opens names of " +
                          std::to_string(kLongestArchiveName) + " characters at most");
  }
  // A run killed while it replaced this archive's volumes left a journal beside them: the old
  // set comes back, or the new one is finished, before anything is looked at.
  for (const std::string& name : ArchiveFileNames(singleName, true)) {
    static_cast<void>(RecoverInterruptedCommit(host, name));
  }
  const ExistingArchive existing = commandLine.force    ? ExistingArchive::Replace
                                   : commandLine.append ? ExistingArchive::ReplaceSameCase
                                                        : ExistingArchive::Refuse;
  if (existing == ExistingArchive::Refuse) {
    for (const std::string& name : ArchiveFileNames(singleName, true)) {
      if (NameIsTaken(host, name.c_str())) {
        return Fail(host, name +
                              " exists; give -f to replace the archive or --append to "
                              "add to it");
      }
    }
  }

  PackedArchive archive;
  OwnName ownName = DefaultOwnName(SingleArchiveName(commandLine.archive));
  if (commandLine.append &&
      ReadArchiveToAppendTo(host, commandLine.archive, commandLine.ignoreChecksum, archive, ownName,
                            message) != 0) {
    return Fail(host, message);
  }
  if (commandLine.labelGiven) {
    ownName.fill(' ');
    std::copy(commandLine.label.begin(), commandLine.label.end(), ownName.begin());
  }

  Packer packer;
  StartPacker(packer, commandLine.mode, commandLine.method);
  for (const PackInput& given : commandLine.inputs) {
    const bool lastInput = &given == &commandLine.inputs.back();
    const int status = PackInputFile(host, packer, commandLine, given, lastInput, archive);
    if (status != 0) return status;
  }
  if (archive.entries.empty()) {
    return Fail(host, "no file to pack: the inputs hold no TR-DOS file");
  }
  PackedEntry& last = archive.entries.back();
  if (last.values.packedSize == 0) {
    GiveEntryADataByte(last);
    std::copy(last.header.begin(), last.header.end(), archive.stream.begin() + archive.lastHeader);
    archive.stream.push_back(0);
    if (archive.stream.size() > kLongestStream) {
      return Fail(host, "the archive would take " + std::to_string(archive.stream.size()) +
                            " bytes, more than ten volumes hold (at most " +
                            std::to_string(kLongestStream) + ")");
    }
  }

  std::vector<VolumeFile> volumes;
  if (LayOutVolumes(archive.stream, singleName, ownName, volumes) == kVolumesTooLong) {
    return Fail(host, "the archive would take " + std::to_string(archive.stream.size()) +
                          " bytes, more than ten volumes hold (at most " +
                          std::to_string(kLongestStream) + ")");
  }
  std::vector<uint8_t>().swap(archive.stream);
  if (const std::string tooLong = NameTooLong(singleName, volumes.size()); !tooLong.empty()) {
    return Fail(host, "the archive needs volumes, and the name " + tooLong +
                          " is too long: morvex opens names of " +
                          std::to_string(kLongestArchiveName) + " characters at most");
  }
  std::string failedName;
  std::vector<std::string> notRemoved;
  switch (WriteVolumes(host, volumes, singleName, existing, failedName, notRemoved)) {
    case kVolumesOk:
      break;
    case kVolumesExist:
      return Fail(host, failedName + " exists; give -f to replace the archive");
    case kVolumesCantCreate: {
      const std::string temporary = failedName + kVolumeTemporarySuffix;
      if (LastComponentLength(failedName) <= kLongestFileName &&
          LastComponentLength(temporary) > kLongestFileName) {
        return Fail(host, "cannot write " + failedName + ": the name of its temporary file " +
                              temporary + " is too long (" +
                              std::to_string(LastComponentLength(temporary)) +
                              " characters, a file name has at most " +
                              std::to_string(kLongestFileName) + "); nothing was written");
      }
      return Fail(host, "cannot create " + temporary + "; nothing was written");
    }
    default:
      return Fail(host, "cannot write " + failedName + "; nothing was written");
  }
  for (const std::string& name : notRemoved) {
    PrintError(host, "%s: warning: the replaced file %s could not be removed\n", kPackProgram,
               name.c_str());
  }
  if (!commandLine.quiet) PrintPackReport(host, archive.entries, archive.keptEntries, volumes);
  return 0;
}

}  // namespace

int RunMorvexPack(Host& host, int argc, char** argv) {
  int status = 0;
  // Inputs are held in memory; a heap that runs out is a reported failure, not a crash.
  try {
    status = Run(host, argc, argv);
  } catch (const std::bad_alloc&) {
    PrintError(host, "%s: out of memory\n", kPackProgram);
    status = kExitFailure;
  }
  // A report that standard output did not take is a failed run, said on standard error.
  return FinishConsole(host, kPackProgram, status, kExitFailure);
}

}  // namespace morvex
