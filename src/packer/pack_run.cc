// pack_run.cc: the packer's run: read every input, pack every entry, lay out and write the
// volumes, report.
#include "packer/pack_run.h"

#include <algorithm>
#include <new>

#include "archive/printable.h"
#include "packer/archive_volumes.h"
#include "packer/entry_packer.h"
#include "packer/input_files.h"
#include "packer/pack_command_line.h"
#include "packer/pack_report.h"
#include "platform/device_names.h"
#include "platform/version.h"

namespace morvex {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Where an entry came from, for messages: "FILE" or "FILE: NAME.T".
std::string Origin(const std::string& input, const TrdosFile& file, bool alone) {
  if (alone) return input;
  std::string name(file.name.begin(), file.name.end());
  name.erase(name.find_last_not_of(' ') + 1);
  for (char& c : name) c = AsciiPrintable(static_cast<uint8_t>(c));
  return input + ": " + name + "." + AsciiPrintable(file.type);
}

int Fail(Host& platform, const std::string& message) {
  PrintError(platform, "morvex-pack: %s\n", message.c_str());
  return kExitFailure;
}

int Run(Host& platform, int argc, char** argv) {
  PackCommandLine commandLine;
  std::string message;
  if (ParsePackCommandLine(argc, argv, commandLine, message) != 0) {
    PrintError(platform, "morvex-pack: %s\nTry 'morvex-pack -h' for help.\n", message.c_str());
    return kExitUsage;
  }
  if (commandLine.help) {
    Print(platform, "%s", PackUsageText());
    return 0;
  }
  if (commandLine.version) {
    Print(platform, "morvex-pack %s\n", ProgramVersion());
    return 0;
  }
  // Where a name like CON.$Z is a device, the archive goes to CON_.$Z; its own name stays.
  const std::string singleName =
      OutsideDeviceNames(platform, SingleArchiveName(commandLine.archive));
  OwnName ownName = DefaultOwnName(SingleArchiveName(commandLine.archive));
  if (commandLine.ownNameGiven) {
    ownName.fill(' ');
    std::copy(commandLine.ownName.begin(), commandLine.ownName.end(), ownName.begin());
  }

  Packer packer;
  StartPacker(packer, commandLine.mode, commandLine.method);
  std::vector<PackedEntry> entries;
  for (const PackInput& given : commandLine.inputs) {
    const std::string& input = given.path;
    std::vector<TrdosFile> files;
    if (ReadInputFile(platform, input, given.raw, files, message) != 0) {
      return Fail(platform, input + ": " + message);
    }
    const bool alone =
        KindOfInput(input) == InputKind::Hobeta || KindOfInput(input) == InputKind::Raw;
    for (const TrdosFile& file : files) {
      PackedEntry entry;
      if (PackEntry(packer, file, entry) != 0) {
        return Fail(platform, Origin(input, file, alone) + ": imploded data would take " +
                                  std::to_string(entry.packed.size()) +
                                  " bytes, more than an entry holds (" +
                                  std::to_string(kEntryBufferSize) + "); try another method");
      }
      if (entry.droppedNonZero) {
        PrintError(platform,
                   "morvex-pack: warning: %s: the bytes after the first %lu are not all zero; "
                   "an entry holds only those %lu\n",
                   Origin(input, file, alone).c_str(),
                   static_cast<unsigned long>(entry.unpackedSize),
                   static_cast<unsigned long>(entry.unpackedSize));
      }
      entries.push_back(std::move(entry));
    }
  }
  if (entries.empty()) return Fail(platform, "no file to pack: the inputs hold no TR-DOS file");
  if (entries.back().packed.empty()) GiveEntryADataByte(entries.back());
  std::vector<uint8_t> stream;
  for (const PackedEntry& entry : entries) {
    stream.insert(stream.end(), entry.header.begin(), entry.header.end());
    stream.insert(stream.end(), entry.packed.begin(), entry.packed.end());
  }

  std::vector<VolumeFile> volumes;
  if (LayOutVolumes(stream, singleName, ownName, volumes) == kVolumesTooLong) {
    return Fail(platform, "the archive would take " + std::to_string(stream.size()) +
                              " bytes, more than ten volumes hold (at most " +
                              std::to_string(kLongestStream) + ")");
  }
  std::string failedName;
  std::vector<std::string> notRemoved;
  switch (
      WriteVolumes(platform, volumes, singleName, commandLine.overwrite, failedName, notRemoved)) {
    case kVolumesOk:
      break;
    case kVolumesExist:
      return Fail(platform, failedName + " exists; give -o to overwrite the archive");
    default:
      return Fail(platform, "cannot write " + failedName + "; nothing was written");
  }
  for (const std::string& name : notRemoved) {
    PrintError(platform, "morvex-pack: warning: the replaced file %s could not be removed\n",
               name.c_str());
  }
  PrintPackReport(platform, entries, volumes);
  return 0;
}

}  // namespace

int RunMorvexPack(Host& platform, int argc, char** argv) {
  int status = 0;
  // Inputs are held in memory; a heap that runs out is a reported failure, not a crash.
  try {
    status = Run(platform, argc, argv);
  } catch (const std::bad_alloc&) {
    PrintError(platform, "morvex-pack: out of memory\n");
    status = 1;
  }
  FlushConsole(platform);
  return status;
}

}  // namespace morvex
